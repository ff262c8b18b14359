// An export of a fuzzed recording, with the choices a user has on the command line.
#include <charconv>
#include <cmath>
#include <sstream>

#include "base/file_io.h"
#include "export/export_run.h"
#include "export/recording_source.h"
#include "fuzz_entries.h"
#include "fuzz_files.h"
#include "fuzz_input.h"

namespace memmerge::fuzz {
namespace {

namespace fs = std::filesystem;

// The source's name inside the fresh directory; after a failure it is expected to be the only
// entry, or one of two with an earlier output.
constexpr const char* kSourceName = "A0001.MEM";
// Bytes that a failed export must leave in place, unchanged.
const Bytes kEarlierBytes(300, 0xEE);  // an output of an earlier export

// What the input asks, made into a request against the recording's own time base: a
// bound's byte is a signed place in hundredths of the record, reaching beyond both
// ends, on a sample's time or (odd bytes) half a sample after it.
ExportRequest RequestOf(const ExportParts& parts, const fs::path& source, const fs::path& output) {
  ExportRequest request;
  request.source = source;
  request.output = output;
  const auto formats = BuiltInExportFormats();
  // The format is the byte modulo the number of built-in formats, and the byte shifted right by
  // two sets the block size: byte 13 gives block_samples 3 * 16 = 48.
  request.format = formats[parts.format % formats.size()].format;
  request.block_samples = (parts.format >> 2) * 16;
  request.counts = (parts.options & kExportCounts) != 0;
  if ((parts.options & kExportMatV73) != 0) request.options.mat_v5_limit_bytes = 0;

  // Opened only to learn the time base and channel labels; when it cannot be opened, a bound is
  // its place in thousandths of a second and no channel is named by label.
  const auto opened = OpenRecordingSource(source);
  const auto seconds = [&](std::uint8_t byte) {
    const int place = static_cast<std::int8_t>(byte);
    if (!opened) return place * 1e-3;
    // Example: on 998 samples, byte 0x33 is place 51, so k = 51 * 1000 / 100 = 510, and being odd
    // it adds half a sample period; byte 0x9C is place -100, giving k = -1000, before the start.
    const std::int64_t k = place * (opened->sample_count() + 2) / 100;
    return opened->scale.TimeOf(k) + ((byte & 1) != 0 ? 0.5 / opened->scale.sample_rate_hz : 0.0);
  };
  if ((parts.options & kExportFrom) != 0) request.from_seconds = seconds(parts.from);
  if ((parts.options & kExportTo) != 0) request.to_seconds = seconds(parts.to);
  if (opened) {
    // Only the first six channels can be chosen, one bit each of the channels byte.
    for (std::size_t c = 0; c < 6 && c < opened->scale.channels.size(); ++c) {
      if ((parts.channels & (1u << c)) != 0) request.channels.push_back(opened->scale.channels[c].label);
    }
  }
  if ((parts.channels & kExportMissingLabel) != 0) request.channels.push_back("ch99");
  // Asks for the first chosen label a second time.
  if ((parts.channels & kExportTwice) != 0 && !request.channels.empty()) {
    request.channels.push_back(request.channels.front());
  }
  return request;
}

std::string Text(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// The whole field must be consumed, so an empty field or trailing characters fail.
bool ParseNumber(std::string_view field, double& value) {
  const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
  return error == std::errc() && end == field.data() + field.size();
}

// A CSV as it must be: a header line, then one line per row of columns + 1 finite
// numbers, the times rising within the window, with --counts whole decoded values.
std::string CheckCsv(const std::string& csv, const ExportRequest& request, const ExportSummary& summary) {
  std::istringstream lines(csv);
  std::string line;
  if (!std::getline(lines, line)) return "CSV without a header";
  std::int64_t rows = 0;
  double previous_time = -INFINITY;
  while (std::getline(lines, line)) {
    ++rows;
    std::vector<double> fields;
    std::size_t start = 0;
    while (true) {
      // Fields are split on the request's delimiter; the last field runs to the end of the line.
      const auto end = line.find(request.options.delimiter, start);
      double value = 0;
      // A length of npos takes the rest of the line.
      if (!ParseNumber(std::string_view(line).substr(start, end == std::string::npos ? end : end - start), value)) {
        return "CSV row " + std::to_string(rows) + " holds no number: " + line;
      }
      // from_chars accepts inf and nan, so finiteness is checked on its own.
      if (!std::isfinite(value)) return "CSV row " + std::to_string(rows) + " holds " + line;
      fields.push_back(value);
      if (end == std::string::npos) break;
      start = end + 1;
    }
    if (fields.size() != static_cast<std::size_t>(summary.columns) + 1) return "CSV row of the wrong width: " + line;
    const double time = fields.front();
    // Times must rise strictly; the first row passes against minus infinity.
    if (!(time > previous_time)) return "CSV times do not rise at row " + std::to_string(rows);
    if ((request.from_seconds && time < *request.from_seconds) || (request.to_seconds && time > *request.to_seconds)) {
      return "CSV row " + std::to_string(rows) + " lies outside the window";
    }
    previous_time = time;
    if (!request.counts) continue;
    // Starts at 1 because the first field is the time, not a count.
    for (std::size_t j = 1; j < fields.size(); ++j) {
      if (fields[j] != std::trunc(fields[j]) || fields[j] < -32768 || fields[j] > 57343) {
        return "CSV count that is no decoded word: " + line;
      }
    }
  }
  // Rows after the header must match the count the export reported.
  if (rows != summary.rows) return "CSV of " + std::to_string(rows) + " rows, reported " + std::to_string(summary.rows);
  return {};
}

// A failure must carry a reason and leave the directory as before: only the source, or the source
// plus the earlier output with its bytes intact.
std::string CheckFailed(const Error& error, const fs::path& directory, const ExportParts& parts) {
  const std::string reason = EnglishText(error);
  if (reason.empty()) return "a failed export without a reason";
  const auto left = EntryNames(directory);
  if ((parts.options & kExportEarlier) == 0) {
    if (left != std::set<std::string>{kSourceName}) return "a failed export left files: " + reason;
  } else if (left != std::set<std::string>{kSourceName, "out"} || ReadFile(directory / "out") != kEarlierBytes) {
    return "a failed export touched the earlier output: " + reason;
  }
  return {};
}

}  // namespace

std::string FuzzExport(std::span<const std::uint8_t> data) {
  // An over-long input passes without any check.
  if (data.size() > kMaxInputBytes) return {};
  const ExportParts parts = SplitExportInput(data);
  const fs::path directory = FreshDirectory("export");
  const fs::path source = directory / kSourceName;
  const fs::path output = directory / "out";
  if (!WriteFile(source, parts.recording)) return "cannot write the input's file";
  if ((parts.options & kExportEarlier) != 0 && !WriteFile(output, kEarlierBytes))
    return "cannot write the earlier output";

  ExportRequest request = RequestOf(parts, source, output);
  ExportObserver observer;
  const auto exported = ExportRecording(request, observer);
  // The source must be unchanged whether the export succeeded or failed, so this runs before the
  // failure check.
  if (ReadFile(source) != Bytes(parts.recording.begin(), parts.recording.end())) return "the recording changed";
  if (!exported) return CheckFailed(exported.error(), directory, parts);

  // A success must leave exactly the source and its output.
  if (EntryNames(directory) != std::set<std::string>{kSourceName, "out"}) return "the export left more than its file";
  if (exported->rows < 1 || exported->columns < 1) return "an export of nothing";
  const Bytes written = ReadFile(output);
  // Formats other than CSV need only a nonempty file, and return here, so the stream is compared
  // only for CSV.
  if (request.format != ExportFormat::Csv) return written.empty() ? "an empty file" : std::string();
  if (auto wrong = CheckCsv(Text(written), request, *exported); !wrong.empty()) return wrong;

  if ((parts.options & kExportStream) == 0) return {};
  // Standard output gets the same bytes as the file.
  std::string streamed;
  // Collects each chunk in the order the export hands it over.
  request.stream = [&](std::span<const std::uint8_t> bytes) -> Status {
    streamed.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return {};
  };
  // Runs the same request again, with only the stream added.
  const auto again = ExportRecording(request, observer);
  if (!again) return "the stream failed where the file did not: " + EnglishText(again.error());
  if (streamed != Text(written)) return "the stream differs from the file";
  return {};
}

}  // namespace memmerge::fuzz
