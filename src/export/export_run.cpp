/*
 * Runs one export from checks to the finished file. Every check (format, stream, compression,
 * channels, scale, time window, output path) comes before any output is created. The recording is
 * then read a block of samples at a time: Convert turns the interleaved stored words into the
 * times and per-column values, and the format's sink writes each block. SelectColumns gives each
 * column a unique variable name, and LayoutOf gathers what the sink is opened with. The staged
 * output is created before the sink and committed only after the sink's Finish.
 */
#include "export/export_run.h"

#include <algorithm>
#include <optional>
#include <set>
#include <system_error>
#include <utility>

#include "base/file_io.h"
#include "base/platform/platform.h"
#include "export/recording_source.h"
#include "export/sample_selection.h"
#include "memfile/date_time.h"
#include "memfile/recording_header.h"
#include "memfile/shown_values.h"

namespace memmerge {
namespace {

namespace fs = std::filesystem;

// Converted values and the words they come from, per block: a few MiB whatever the
// record's length or its number of channels.
constexpr std::int64_t kBlockBytes = std::int64_t{4} << 20;

// ASCII only, whatever the locale: each byte of a non-ASCII UTF-8 label fails both tests and
// becomes _.
bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }

// A name that MATLAB takes for a variable and HDF5 for a dataset, so that every format
// names a channel alike: letters, digits and _, a letter first, 63 characters at most,
// and none twice ("time" and "info" are the export's own).
std::string VariableName(std::string_view label, std::set<std::string>& taken) {
  std::string name;
  // Every other byte becomes _: "CH 1" gives "CH_1", and a two-byte character gives two
  // underscores.
  for (char c : label) name += IsAsciiLetter(c) || IsAsciiDigit(c) ? c : '_';
  // "1A" becomes "ch_1A" and an empty label "ch_", so the result always starts with a letter.
  if (name.empty() || !IsAsciiLetter(name.front())) name = "ch_" + name;
  // 56 leaves seven characters under the 63-character limit for "_" and a suffix of up to six
  // digits.
  name.resize(std::min<std::size_t>(name.size(), 56));
  std::string unique = name;
  // Suffixes start at 2 and go on the cut base: a second "ch1" gives "ch1_2", a third "ch1_3", and
  // a label "time" gives "time_2".
  for (int n = 2; taken.count(unique) != 0; ++n) unique = name + "_" + std::to_string(n);
  taken.insert(unique);
  return unique;
}

Result<std::vector<ExportColumn>> SelectColumns(const RecordingScale& scale, const std::vector<std::string>& labels,
                                                const std::string& name) {
  const auto picked = ChannelIndices(scale, labels, name);
  if (!picked) return picked.error();
  // The seed keeps a channel from taking a name the export gives its own time and info variables.
  std::set<std::string> taken = {"time", "info"};
  std::vector<ExportColumn> columns;
  for (const std::int64_t index : *picked) {
    // The index comes from ChannelIndices, which resolved it against this scale's channels.
    const ScaledChannel& channel = scale.channels[static_cast<std::size_t>(index)];
    columns.push_back({VariableName(channel.label, taken), channel, index});
  }
  return columns;
}

Status CheckScale(const RecordingSource& source, const std::vector<ExportColumn>& columns, const std::string& name) {
  std::vector<std::int64_t> indices;
  // Only the chosen channels are checked, so an unusable scale on an unexported channel does not
  // stop the export.
  for (const ExportColumn& column : columns) indices.push_back(column.index);
  return CheckPhysicalScale(source.header, source.scale, indices, name);
}

// The decoded sample values as they are, whatever the scale says.
void AsCounts(std::vector<ExportColumn>& columns) {
  for (ExportColumn& column : columns) {
    column.channel.unit = "count";
    column.channel.units_per_count = 1;
  }
}

ExportLayout LayoutOf(const RecordingSource& source, const ExportRequest& request, std::vector<ExportColumn> columns,
                      SampleWindow window) {
  // The columns are moved in, so the caller's vector is empty afterwards.
  ExportLayout layout;
  layout.source_name = platform::Utf8Of(request.source.filename());
  layout.model = source.header.Model;
  layout.start_date_time = FormatIsoDateTime(source.header.StartDateTime);
  layout.time_per_div = ShownTimePerDiv(source.header.TimePerDivText);
  layout.sampling_rate_hz = source.scale.sample_rate_hz;
  layout.pretrigger_samples = source.scale.pretrigger_samples;
  layout.counts_per_div = CountsPerDivShown(source.header);
  layout.first_sample = window.first;
  layout.rows = window.count;
  layout.columns = std::move(columns);
  return layout;
}

// Converts the words of one block into the time and the physical values of every
// column, each by the recording's scale.
template <WordFormat F>
void Convert(const RecordingScale& scale, const std::vector<ExportColumn>& columns, const StoredWord* words,
             std::int64_t channels, std::int64_t first_sample, std::int64_t rows, double* time, double* values,
             std::uint16_t* bits, std::int64_t stride) {
  // The time comes from the absolute sample index, not the row within the block, so every block
  // continues the axis.
  for (std::int64_t r = 0; r < rows; ++r) time[r] = scale.TimeOf(first_sample + r);
  for (std::size_t j = 0; j < columns.size(); ++j) {
    const ScaledChannel& channel = columns[j].channel;
    // Words are interleaved by channel: row r of channel c is words[c + r * channels]. With 8
    // channels, row 2 of channel 3 is words[19].
    const StoredWord* word = words + columns[j].index;
    // Values are laid out column after column, each stride (block_rows) apart, matching the
    // pointers set up in rows.values.
    double* out = values + static_cast<std::int64_t>(j) * stride;
    std::uint16_t* out_bits = bits + static_cast<std::int64_t>(j) * stride;
    for (std::int64_t r = 0; r < rows; ++r) {
      const StoredWord stored = word[r * channels];
      out[r] = channel.Physical(WordValue<F>(stored));
      out_bits[r] = static_cast<std::uint16_t>(WordBits(stored));
    }
  }
}

}  // namespace

fs::path DefaultExportPath(const fs::path& source, ExportFormat format) {
  fs::path name = source.filename();
  // Only the file name is kept, so the output lands in the current directory:
  // "/media/rec/A001.MEM" with an extension ".h5" gives "A001.h5".
  name.replace_extension(std::string(EntryOf(BuiltInExportFormats(), format).extension));
  return name;
}

Result<ExportSummary> ExportRecording(const ExportRequest& request, ExportObserver& observer,
                                      ExportFormatTable formats) {
  // A format the build lacks is said before the recording is read: no recording can
  // change that answer.
  const ExportFormatEntry& entry = EntryOf(formats, request.format);
  const auto writer = WriterOf(entry, request.output);
  if (!writer) return writer.error();
  if (request.stream && request.format != ExportFormat::Csv) {
    return MakeError(ErrorKind::Usage, Msg(MessageId::NotToStandardOutput, entry.title));
  }
  if (request.options.compress && request.format != ExportFormat::Hdf5) {
    return MakeError(ErrorKind::Usage, Msg(MessageId::CompressedOnlyHdf5, entry.title));
  }
  auto source = OpenRecordingSource(request.source);
  if (!source) return source.error();
  const std::string name = DisplayPath(request.source);
  auto columns = SelectColumns(source->scale, request.channels, name);
  if (!columns) return columns.error();
  if (request.counts) {
    AsCounts(*columns);
  } else if (auto scaled = CheckScale(*source, *columns, name); !scaled) {
    return scaled.error();
  }
  const auto window =
      SelectSamples(source->scale, source->sample_count(), request.from_seconds, request.to_seconds, name);
  if (!window) return window.error();
  std::error_code same_error;
  // The error_code overload does not throw; for an output that does not yet exist it gives false,
  // so a new output passes.
  if (!request.stream && fs::equivalent(request.source, request.output, same_error)) {
    return MakeError(ErrorKind::Invalid, Msg(MessageId::OutputIsTheRecording, DisplayPath(request.output)));
  }
  // Unlike a merged file, which a later merge replaces, no export is made over a
  // recording: the measurement could not be taken again.
  if (ReadsAsRecording(request.output)) {
    return MakeError(ErrorKind::Invalid, Msg(MessageId::OutputIsARecording, DisplayPath(request.output)));
  }

  const ExportLayout layout = LayoutOf(*source, request, std::move(*columns), *window);
  const std::int64_t channels = source->channel_count();
  const auto column_count = static_cast<std::int64_t>(layout.columns.size());
  // Bytes per row: 8 for the time and for each column's double, 2 for each column's bits, 2 for
  // each channel's stored word. With 4 columns of 8 channels that is 40 + 8 + 16 = 64, so 4 MiB
  // gives 65536 rows.
  const std::int64_t block =
      request.block_samples > 0
          ? request.block_samples
          : std::max<std::int64_t>(1, kBlockBytes / (8 * (column_count + 1) + 2 * column_count + 2 * channels));
  // A short export never gets buffers larger than its own rows.
  const std::int64_t block_rows = std::min(block, layout.rows);

  std::optional<StagedOutputFile> output;
  if (!request.stream) {
    auto created = StagedOutputFile::Create(request.output);
    if (!created) return created.error();
    output.emplace(std::move(*created));
  }
  // Declared after the output, so that a failed sink closes its library's handles
  // before the output's temporary file is removed.
  auto sink = request.stream ? MakeCsvStreamSink(request.stream, layout, request.options)
                             : (*writer)(*output, layout, request.options);
  if (!sink) return sink.error();

  // The last block may be shorter; it uses the front of each buffer, and the column stride stays
  // block_rows.
  std::vector<StoredWord> words(static_cast<std::size_t>(block_rows * channels));
  std::vector<double> time(static_cast<std::size_t>(block_rows));
  std::vector<double> values(static_cast<std::size_t>(block_rows * column_count));
  std::vector<std::uint16_t> bits(static_cast<std::size_t>(block_rows * column_count));
  // ReadSamples fills the words through this byte view, two bytes per stored word.
  const std::span<std::uint8_t> word_bytes(reinterpret_cast<std::uint8_t*>(words.data()), words.size() * 2);
  RowBlock rows;
  rows.time = time.data();
  for (std::int64_t j = 0; j < column_count; ++j) {
    // Same stride as Convert, so the sink reads column j where Convert wrote it.
    rows.values.push_back(values.data() + j * block_rows);
    rows.words.push_back(bits.data() + j * block_rows);
  }

  // The step is the rows just written, which is block_rows except in the last block.
  for (std::int64_t done = 0; done < layout.rows; done += rows.rows) {
    rows.first_row = done;
    rows.rows = std::min(block_rows, layout.rows - done);
    const std::int64_t first_sample = layout.first_sample + done;
    if (auto read = ReadSamples(*source, first_sample, rows.rows, word_bytes); !read) return read.error();
    // The word format is read from the header at run time, and WithWordFormat picks the matching
    // instance of Convert.
    WithWordFormat(source->header.Format, [&]<WordFormat F>() {
      Convert<F>(source->scale, layout.columns, words.data(), channels, first_sample, rows.rows, time.data(),
                 values.data(), bits.data(), block_rows);
    });
    if (auto written = (*sink)->Write(rows); !written) return written.error();
    observer.Progress(done + rows.rows, layout.rows);
    // Returning before Commit leaves the staged file uncommitted, so the cancel keeps the earlier
    // output as it was.
    if (observer.StopRequested()) {
      return MakeError(ErrorKind::Cancelled, Msg(MessageId::ExportCancelled, DisplayPath(request.output)));
    }
  }
  // Finish comes before Commit, so the sink's last writes and its close are done before the file
  // takes the output's name.
  if (auto finished = (*sink)->Finish(); !finished) return finished.error();
  if (output) {
    if (auto committed = output->Commit(); !committed) return committed.error();
  }
  return ExportSummary{request.output, layout.rows, static_cast<int>(column_count),
                       request.format == ExportFormat::Mat && MatNeedsVersion73(layout.rows, request.options)};
}

}  // namespace memmerge
