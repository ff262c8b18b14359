/*
 * Writes JSON objects as single lines and builds the error and warning objects the commands print.
 * ReportError joins the two outputs of a failure: an optional JSON error line on standard output
 * and an English line on standard error. It returns the error's exit status.
 */
#include "cli/json_lines.h"

#include "cli/command_line.h"

namespace memmerge::cli {

void PrintJsonLine(const nlohmann::ordered_json& line, std::ostream& out) {
  // An indent of -1 gives the compact form with no newlines inside, so each object takes exactly
  // one line of output.
  out << line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << "\n";
}

nlohmann::ordered_json ErrorJson(const Error& error) {
  return {{"kind", ErrorKindName(error.kind)}, {"message", EnglishText(error)}};
}

nlohmann::ordered_json WarningJson(const Error& error) {
  return {{"event", "warning"}, {"kind", ErrorKindName(error.kind)}, {"message", EnglishText(error)}};
}

int ReportError(const Error& error, bool json, CommandContext& context) {
  if (json) {
    PrintJsonLine({{"event", "error"}, {"kind", ErrorKindName(error.kind)}, {"message", EnglishText(error)}},
                  context.out);
  }
  context.err << "memmerge: " << EnglishText(error) << "\n";
  return ExitStatusOf(error);
}

}  // namespace memmerge::cli
