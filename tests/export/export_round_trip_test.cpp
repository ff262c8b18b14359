// Every sample of generated recordings, merged and not, of both word formats, written
// by each format and read back through that format's own reader, equals the physical
// value computed from its word.
#include <gtest/gtest.h>

#include <optional>

#include "base/output_file.h"
#include "export/export_run.h"
#include "export_fixture.h"
#include "file_readers.h"
#include "support/temp_dir.h"

namespace memmerge::testing {
namespace {

namespace fs = std::filesystem;

// Only the CSV cases read the delimiter. The limit defaults to the sink's own default, so only one
// case overrides it.
struct FormatCase {
  const char* name;
  ExportFormat format;
  char delimiter = ',';
  std::uint64_t mat_v5_limit_bytes = SinkOptions{}.mat_v5_limit_bytes;
  bool compress = false;
};

const FormatCase kFormats[] = {
    {"csv", ExportFormat::Csv},
    {"csv with tabs", ExportFormat::Csv, '\t'},
    {"hdf5", ExportFormat::Hdf5},
    {"hdf5 compressed", ExportFormat::Hdf5, ',', SinkOptions{}.mat_v5_limit_bytes, true},
    {"mat version 5", ExportFormat::Mat},
    // A limit of 0 bytes puts even a short record into a version 7.3 file.
    {"mat version 7.3", ExportFormat::Mat, ',', 0},
};

// A format that isn't compiled into this build has a null make entry. The tests then skip it
// instead of failing.
bool BuiltIn(ExportFormat format) { return EntryOf(BuiltInExportFormats(), format).make != nullptr; }

// The columns a file holds, in the order of the expected channels, as its reader finds
// them; the failure otherwise.
struct ReadBack {
  // Set when the library reader could not read the file or the CSV had no header; the other fields
  // are empty then.
  std::optional<std::string> failure;
  std::vector<std::string> headings;  // CSV's header fields; names elsewhere
  std::vector<double> time;
  std::vector<std::vector<double>> values;
};

// Returns the columns in the order of expected.labels. CSV relies on the file's column order, with
// time first, and the test checks that order through the headings. The library files are looked up
// by label.
ReadBack Read(const FormatCase& format, const fs::path& path, const Expected& expected) {
  ReadBack back;
  if (format.format == ExportFormat::Csv) {
    CsvFile csv = ReadCsv(path, format.delimiter);
    if (csv.columns.empty()) return {std::string("empty CSV"), {}, {}, {}};
    back.headings = csv.header;
    back.time = csv.columns.front();
    back.values.assign(csv.columns.begin() + 1, csv.columns.end());
    return back;
  }
  const LibraryFile file = format.format == ExportFormat::Hdf5 ? ReadHdf5File(path) : ReadMatFile(path);
  if (!file.read) return {file.failure, {}, {}, {}};
  back.headings = file.channel_names;
  // The key "time" is always present here: the HDF5 reader always assigns it, and the MAT reader
  // fails if there is no such variable.
  back.time = file.columns.at("time");
  for (const std::string& label : expected.labels) {
    const auto found = file.columns.find(label);
    // A channel missing from the file becomes an empty column, so its comparison fails by name
    // instead of the read aborting.
    back.values.push_back(found != file.columns.end() ? found->second : std::vector<double>{});
  }
  return back;
}

TEST(ExportRoundTrip, EveryValueReadsBackAsItsWordTimesTheScale) {
  TempDir dir;
  const auto recordings = RoundTripRecordings(dir.path());
  for (const FormatCase& format : kFormats) {
    if (!BuiltIn(format.format)) {
      std::cout << "[  SKIPPED ] " << format.name << ": not in this build\n";
      continue;
    }
    for (const auto& [name, recording] : recordings) {
      SCOPED_TRACE(std::string(format.name) + ", " + name);
      const Expected expected = ExpectedOf(recording);
      ExportRequest request;
      request.source = recording;
      // Each case overwrites the same output name per extension, and it is removed at the end of
      // the case.
      request.output = dir / ("out" + std::string(EntryOf(BuiltInExportFormats(), format.format).extension));
      request.format = format.format;
      request.options.delimiter = format.delimiter;
      request.options.mat_v5_limit_bytes = format.mat_v5_limit_bytes;
      request.options.compress = format.compress;
      // With 777 samples per block, 2345 samples make 3 full blocks and 14 left over, 1999 make 2
      // and 445, and 900 make 1 and 123.
      request.block_samples = 777;  // several blocks and a short last one
      ExportObserver observer;
      const auto exported = ExportRecording(request, observer);
      ASSERT_TRUE(exported) << EnglishText(exported.error());
      EXPECT_EQ(exported->rows, static_cast<std::int64_t>(expected.time.size()));
      EXPECT_EQ(exported->columns, static_cast<int>(expected.labels.size()));
      // Only the zero limit forces the larger file variant.
      EXPECT_EQ(exported->mat_v73, format.mat_v5_limit_bytes == 0);

      const ReadBack back = Read(format, request.output, expected);
      ASSERT_FALSE(back.failure) << *back.failure;
      if (format.format == ExportFormat::Csv) {
        std::vector<std::string> headings = {"time [s]"};
        for (std::size_t c = 0; c < expected.labels.size(); ++c) {
          // A heading is the label alone when the unit is empty, otherwise "label [unit]".
          headings.push_back(expected.labels[c] + (expected.units[c].empty() ? "" : " [" + expected.units[c] + "]"));
        }
        EXPECT_EQ(back.headings, headings);
      } else {
        EXPECT_EQ(back.headings, expected.labels);
      }
      // Exactly: the shortest text of a double reads back as that double, and the
      // libraries keep doubles as they are.
      EXPECT_EQ(back.time, expected.time);
      ASSERT_EQ(back.values.size(), expected.values.size());
      for (std::size_t c = 0; c < expected.values.size(); ++c) {
        EXPECT_EQ(back.values[c], expected.values[c]) << expected.labels[c];
      }
      // Removing the output checks that the file exists and lets the next case start without it.
      EXPECT_TRUE(fs::remove(request.output));
    }
  }
}

// --counts: the decoded values, the time as ever, in every format; also of recordings
// whose values have no physical value, which an export without it refuses.
TEST(ExportRoundTrip, CountsAreTheDecodedSampleValuesInEveryFormat) {
  TempDir dir;
  auto recordings = RoundTripRecordings(dir.path());
  RecordingSpec no_counts = SpecOf("8835", 2, 300);
  // A counts_per_div of 0 and a range of "--" leave no scale to compute physical values from. In
  // counts mode they must still export, since ExpectedOf with counts never uses the scale.
  no_counts.counts_per_div = "0";
  recordings["counts per division 0"] = Write(dir.path(), "C.MEM", no_counts);
  RecordingSpec no_range = SpecOf("MR8880", 3, 300);
  no_range.channels[1].range = "--";
  recordings["a range without a number"] = Write(dir.path(), "R.MEM", no_range);
  for (const FormatCase& format : kFormats) {
    if (!BuiltIn(format.format)) continue;
    for (const auto& [name, recording] : recordings) {
      SCOPED_TRACE(std::string(format.name) + ", " + name);
      const Expected expected = ExpectedOf(recording, true);
      // All formats write to "out.bin"; each case overwrites the previous case's file.
      ExportRequest request{recording, dir / "out.bin", format.format};
      request.counts = true;
      request.options.delimiter = format.delimiter;
      request.options.mat_v5_limit_bytes = format.mat_v5_limit_bytes;
      request.options.compress = format.compress;
      request.block_samples = 777;
      ExportObserver observer;
      const auto exported = ExportRecording(request, observer);
      ASSERT_TRUE(exported) << EnglishText(exported.error());
      const ReadBack back = Read(format, request.output, expected);
      ASSERT_FALSE(back.failure) << *back.failure;
      if (format.format == ExportFormat::Csv) {
        // Only the first channel's heading is checked for CSV, while the library files are checked
        // for every channel's unit text.
        EXPECT_EQ(back.headings.at(1), expected.labels.front() + " [count]");
      } else {
        const LibraryFile file =
            format.format == ExportFormat::Hdf5 ? ReadHdf5File(request.output) : ReadMatFile(request.output);
        for (const std::string& label : expected.labels) EXPECT_EQ(file.texts.at(label + "/unit"), "count") << label;
      }
      EXPECT_EQ(back.time, expected.time);
      ASSERT_EQ(back.values.size(), expected.values.size());
      for (std::size_t c = 0; c < expected.values.size(); ++c) {
        EXPECT_EQ(back.values[c], expected.values[c]) << expected.labels[c];
      }
    }
  }
}

TEST(ExportRoundTrip, TheLibrariesFilesCarryTheRecordingsInformation) {
  TempDir dir;
  const fs::path recording = Write(dir.path(), "ΣA0001.MEM", SpecOf("MR8880", 2, 500, "200mV", "20"));
  const struct {
    const char* name;
    ExportFormat format;
    std::uint64_t mat_v5_limit_bytes;
  } cases[] = {
      {"hdf5", ExportFormat::Hdf5, SinkOptions{}.mat_v5_limit_bytes},
      {"mat version 5", ExportFormat::Mat, SinkOptions{}.mat_v5_limit_bytes},
      {"mat version 7.3", ExportFormat::Mat, 0},
  };
  for (const auto& c : cases) {
    if (!BuiltIn(c.format)) continue;
    SCOPED_TRACE(c.name);
    ExportRequest request{recording, dir / "out.bin", c.format};
    // Picking only ch2 checks that the file's channel list, per-channel metadata and columns hold
    // just that channel.
    request.channels = {"ch2"};
    request.from_seconds = 0;
    request.options.mat_v5_limit_bytes = c.mat_v5_limit_bytes;
    ExportObserver observer;
    const auto exported = ExportRecording(request, observer);
    ASSERT_TRUE(exported) << EnglishText(exported.error());
    const LibraryFile file =
        c.format == ExportFormat::Hdf5 ? ReadHdf5File(request.output) : ReadMatFile(request.output);
    ASSERT_TRUE(file.read) << file.failure;
    const std::map<std::string, std::string> texts = {
        {"model", "MR8880"},     {"start_date_time", "2012-10-06T10:00:00"},
        {"time_per_div", "1ms"}, {"source_file", "ΣA0001.MEM"},
        {"ch2/label", "ch2"},    {"ch2/range_text", "200mV"},
        {"ch2/unit", "mV"},
    };
    // The source file is recorded by name alone, without the directory, and the name keeps its
    // non-ASCII character.
    for (const auto& [key, value] : texts) EXPECT_EQ(file.texts.at(key), value) << key;
    // 5 divisions of 100 samples, 20 % before the trigger; from 0 s on: samples 100..499.
    const std::map<std::string, double> numbers = {
        {"sampling_rate_hz", 100000},
        {"pretrigger_samples", 100},
        {"counts_per_div", 1600},
        {"first_sample", 100},
        {"samples", 400},
        {"ch2/range_per_div", 200},
        {"ch2/counts_per_div", 1600},
    };
    for (const auto& [key, value] : numbers) EXPECT_EQ(file.numbers.at(key), value) << key;
    EXPECT_EQ(file.channel_names, std::vector<std::string>{"ch2"});
    EXPECT_EQ(file.columns.at("time").front(), 0.0);
    EXPECT_EQ(file.columns.at("ch2").size(), 400u);
  }
}

TEST(ExportRoundTrip, ChannelsAndATimeWindowPickTheirColumnsAndRows) {
  TempDir dir;
  const fs::path recording = Write(dir.path(), "A.MEM", SpecOf("8835", 4, 1000, "500mV", "10"));
  // This recording has 4 channels of 1000 samples with 10 % (100 samples) before the trigger, so
  // -0.0005 s is sample 50 and 0.001 s is sample 200.
  const Expected all = ExpectedOf(recording);  // 10 divisions: sample k at (k - 100) / 100 kHz
  struct Case {
    const char* name;
    std::vector<std::string> channels;
    std::optional<double> from, to;
    // Indices into the full expected channels, in the order the export must write them.
    std::vector<std::size_t> columns;  // expected channels, by index
    std::int64_t first, count;         // expected samples
  };
  // Bounds on sample times are inclusive: samples 50..200 make 151. Bounds between samples round
  // inward, so -0.000495 s (sample 50.5) starts at 51 and 0.001005 s (sample 200.5) ends at 200,
  // making 150 samples.
  const Case cases[] = {
      {"everything", {}, std::nullopt, std::nullopt, {0, 1, 2, 3}, 0, 1000},
      {"two channels in the order named", {"ch4", "ch2"}, std::nullopt, std::nullopt, {3, 1}, 0, 1000},
      {"from the trigger on", {"ch1"}, 0.0, std::nullopt, {0}, 100, 900},
      {"up to the trigger, inclusive", {"ch1"}, std::nullopt, 0.0, {0}, 0, 101},
      {"bounds on sample times take those samples", {"ch3"}, -0.0005, 0.001, {2}, 50, 151},
      {"bounds between samples", {"ch3"}, -0.000495, 0.001005, {2}, 51, 150},
      {"bounds beyond the record are cut", {}, -10.0, 10.0, {0, 1, 2, 3}, 0, 1000},
      {"one sample", {"ch1"}, 0.0, 0.0, {0}, 100, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ExportRequest request{recording, dir / "out.csv", ExportFormat::Csv, c.channels, c.from, c.to};
    ExportObserver observer;
    const auto exported = ExportRecording(request, observer);
    ASSERT_TRUE(exported) << EnglishText(exported.error());
    const CsvFile csv = ReadCsv(request.output, ',');
    ASSERT_EQ(csv.columns.size(), c.columns.size() + 1);
    const auto slice = [&](const std::vector<double>& values) {
      // Cuts the expected rows out of the full recording, so every case is compared against values
      // computed once.
      return std::vector<double>(values.begin() + c.first, values.begin() + c.first + c.count);
    };
    EXPECT_EQ(csv.columns[0], slice(all.time));
    for (std::size_t j = 0; j < c.columns.size(); ++j) {
      // Every channel of this recording uses the 500mV range, so each heading carries the unit mV.
      EXPECT_EQ(csv.header[j + 1], all.labels[c.columns[j]] + " [mV]");
      EXPECT_EQ(csv.columns[j + 1], slice(all.values[c.columns[j]]));
    }
  }
}

}  // namespace
}  // namespace memmerge::testing
