#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "export/export_format.h"
#include "export/sample_sink.h"

namespace memmerge {

/// What an export is asked to do: a plain value, the same from the command line, the
/// window and the tests.
struct ExportRequest {
  std::filesystem::path source;
  std::filesystem::path output;
  ExportFormat format = ExportFormat::Csv;
  /// Channels by label ("ch3"), in the order to write them; empty: every channel of the
  /// data section in its order.
  std::vector<std::string> channels;
  /// Seconds from the trigger point, both ends inclusive; unset: from the first or to
  /// the last sample.
  std::optional<double> from_seconds;
  std::optional<double> to_seconds;
  /// The decoded sample values (the unit "count") instead of physical values: for a
  /// recording without a scale, or for whoever wants the values as recorded.
  bool counts = false;
  /// Set: the file goes to this writer as it is made (standard output) rather than to
  /// output, which then only names it in messages. CSV only: a format that must seek
  /// is refused (Usage). A failure stops the writing, but what went out stays out.
  ByteWriter stream;
  SinkOptions options;
  /// Samples read, converted and written at a time; 0 picks a number that keeps the
  /// buffers near 4 MiB whatever the number of channels.
  std::int64_t block_samples = 0;
};

/// What a front end hears of an export.
class ExportObserver {
 public:
  virtual ~ExportObserver() = default;
  /// After every block written: rows done of rows in all.
  virtual void Progress(std::int64_t /*done*/, std::int64_t /*total*/) {}
  /// Asked after every block: true ends the export, leaving nothing behind.
  virtual bool StopRequested() { return false; }
};

struct ExportSummary {
  std::filesystem::path output;
  std::int64_t rows = 0;
  int columns = 0;       // channels, the time not counted
  bool mat_v73 = false;  // a MAT file written as version 7.3
};

/// The default output of a recording: its file name with the format's extension, in
/// the current directory (a recording often lies on a read-only medium).
std::filesystem::path DefaultExportPath(const std::filesystem::path& source, ExportFormat format);

/// Writes a recording's samples, in physical units with the time from the trigger, in
/// one format, reading and writing a block at a time so that memory stays bounded
/// whatever the record's length. Every check comes before the output is created: the
/// format (Usage when the build has no writer for it, or when it is asked to compress
/// a format other than HDF5), the recording (OpenRecordingSource), the channels
/// (Invalid: a label the recording does not have, or one named twice), the scale
/// (Unusable when a chosen channel's values have no physical value: counts per division
/// 0, a range without a usable number; request.counts writes the sample values
/// instead), the time window (Invalid when it holds no sample) and the output (Invalid
/// when it is the recording itself). The file is written under a temporary name beside
/// the output and renamed over it only when complete: a failure, a cancel (Cancelled)
/// included, leaves nothing behind and an earlier file at the output unchanged.
Result<ExportSummary> ExportRecording(const ExportRequest& request, ExportObserver& observer,
                                      ExportFormatTable formats = BuiltInExportFormats());

}  // namespace memmerge
