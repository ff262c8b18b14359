#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "base/output_file.h"
#include "base/result.h"
#include "export/recording_scale.h"

namespace memmerge {

/// One exported channel: its scale, and the name its column, dataset or variable has.
struct ExportColumn {
  std::string name;  // unique among the columns, "time" and "info"; letters, digits and _
  ScaledChannel channel;
  std::int64_t index = 0;  // position among the data section's channels
};

/// Everything a format writes besides the samples, known before the first of them.
struct ExportLayout {
  std::string source_name;      // the recording's file name, without its directory
  std::string model;            // "MR8880"
  std::string start_date_time;  // ISO 8601 without a zone, the recorder's clock: "2012-10-06T10:00:00"
  std::string time_per_div;     // as shown: "1ms"
  double sampling_rate_hz = 0;
  std::int32_t pretrigger_samples = 0;
  double counts_per_div = 0;
  std::int64_t first_sample = 0;  // index in the record of the first row
  std::int64_t rows = 0;          // samples exported
  std::vector<ExportColumn> columns;
};

/// Rows first_row .. first_row + rows - 1 of the export: their times and, per column,
/// their physical values.
struct RowBlock {
  std::int64_t first_row = 0;
  std::int64_t rows = 0;
  const double* time = nullptr;
  std::vector<const double*> values;  // one per column
  /// Per column, the bits of the word each value comes from: a column's value is a
  /// function of its word, so a writer may keep what it made of a value by its word.
  std::vector<const std::uint16_t*> words;
};

/// What a format needs besides the layout.
struct SinkOptions {
  char delimiter = ',';  // CSV
  /// HDF5: chunked datasets, shuffled and deflated. Other formats refuse it (Usage).
  bool compress = false;
  /// A MAT file is written as version 7.3 (HDF5) when a variable's data passes this
  /// many bytes; version 5 holds no more.
  std::uint64_t mat_v5_limit_bytes = (std::uint64_t{1} << 31) - 1024;
};

/// Whether a MAT file of this many rows is written as version 7.3.
inline bool MatNeedsVersion73(std::int64_t rows, const SinkOptions& options) {
  return static_cast<std::uint64_t>(rows) * sizeof(double) > options.mat_v5_limit_bytes;
}

/// Writes one format into a staged output file, block by block in row order.
class SampleSink {
 public:
  virtual ~SampleSink() = default;
  virtual Status Write(const RowBlock& block) = 0;
  /// After the last block: everything is in the staged file and every handle of a
  /// library closed, ready to be committed.
  virtual Status Finish() = 0;
};

/// Where the bytes of a format that is written front to back go, in order.
using ByteWriter = std::function<Status(std::span<const std::uint8_t> bytes)>;

using SinkFactory = Result<std::unique_ptr<SampleSink>> (*)(StagedOutputFile& output, const ExportLayout& layout,
                                                            const SinkOptions& options);

Result<std::unique_ptr<SampleSink>> MakeCsvSink(StagedOutputFile& output, const ExportLayout& layout,
                                                const SinkOptions& options);
/// CSV into any writer, standard output included: it never seeks.
Result<std::unique_ptr<SampleSink>> MakeCsvStreamSink(ByteWriter write, const ExportLayout& layout,
                                                      const SinkOptions& options);
#ifdef MEMMERGE_WITH_HDF5
Result<std::unique_ptr<SampleSink>> MakeHdf5Sink(StagedOutputFile& output, const ExportLayout& layout,
                                                 const SinkOptions& options);
#endif
#ifdef MEMMERGE_WITH_MATIO
Result<std::unique_ptr<SampleSink>> MakeMatSink(StagedOutputFile& output, const ExportLayout& layout,
                                                const SinkOptions& options);
#endif

}  // namespace memmerge
