#pragma once

#include <nlohmann/json.hpp>
#include <ostream>

#include "base/result.h"
#include "cli/commands.h"

namespace memmerge::cli {

/// One JSON object on one line. Texts come from file names and file bytes: a byte that
/// is no UTF-8 becomes U+FFFD rather than stopping the output.
void PrintJsonLine(const nlohmann::ordered_json& line, std::ostream& out);

/// {"kind": ErrorKindName, "message": the English text}.
nlohmann::ordered_json ErrorJson(const Error& error);

/// {"event": "warning", "kind": ..., "message": ...}.
nlohmann::ordered_json WarningJson(const Error& error);

/// A failure that ends a command: its English text on standard error, and with json
/// also {"event": "error", "kind": ..., "message": ...} on standard output. Returns the
/// exit status.
int ReportError(const Error& error, bool json, CommandContext& context);

}  // namespace memmerge::cli
