// What the readers analysts use look for, read back with each format's own library: in
// HDF5 the unit under "units" and the time as the channels' dimension scale, compressed
// datasets that hold the same values; in MATLAB files texts kept as each version's
// readers decode them without being told, Japanese included.
#include <gtest/gtest.h>

#include <fstream>

#include "export/export_run.h"
#include "export/text_encoding.h"
#include "export_fixture.h"
#include "file_readers.h"
#include "support/temp_dir.h"

namespace memmerge::testing {
namespace {

namespace fs = std::filesystem;

bool BuiltIn(ExportFormat format) { return EntryOf(BuiltInExportFormats(), format).make != nullptr; }

Result<ExportSummary> Export(ExportRequest request) {
  ExportObserver observer;
  return ExportRecording(request, observer);
}

TEST(Hdf5Conventions, EveryDatasetHasItsUnitsAndTheTimeAsItsAxis) {
  if (!BuiltIn(ExportFormat::Hdf5)) GTEST_SKIP() << "this build has no HDF5 support";
  TempDir dir;
  RecordingSpec spec = SpecOf("MR8880", 3, 400, "200mV", "20");
  spec.channels[1].range = "2";  // no unit
  const fs::path recording = Write(dir.path(), "A.MEM", spec);
  const struct {
    const char* name;
    bool compress;
    bool counts;
    std::vector<std::string> units;  // ch1..ch3
    std::string storage;
  } cases[] = {
      {"physical values", false, false, {"mV", "", "mV"}, "contiguous"},
      {"counts", false, true, {"count", "count", "count"}, "contiguous"},
      {"compressed", true, false, {"mV", "", "mV"}, "chunked 400, shuffle, deflate 1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ExportRequest request{recording, dir / "out.h5", ExportFormat::Hdf5};
    request.counts = c.counts;
    request.options.compress = c.compress;
    request.block_samples = 150;
    const auto exported = Export(request);
    ASSERT_TRUE(exported) << EnglishText(exported.error());
    const LibraryFile file = ReadHdf5File(request.output);
    ASSERT_TRUE(file.read) << file.failure;
    EXPECT_EQ(file.texts.at("time/units"), "s");
    EXPECT_EQ(file.texts.at("time/unit"), "s");
    EXPECT_EQ(file.time_axis.at("time"), "time");  // the scale itself, by its name
    EXPECT_EQ(file.storage.at("time"), c.storage);
    for (std::size_t j = 0; j < 3; ++j) {
      const std::string name = "ch" + std::to_string(j + 1);
      EXPECT_EQ(file.texts.at(name + "/units"), c.units[j]) << name;
      EXPECT_EQ(file.texts.at(name + "/unit"), c.units[j]) << name;
      EXPECT_EQ(file.time_axis.at(name), "time") << name;
      EXPECT_EQ(file.storage.at(name), c.storage) << name;
    }
  }
}

// Chunks are filled a block at a time: blocks that end inside a chunk, a chunk that
// several blocks fill, a last chunk cut short, and a record shorter than one chunk.
TEST(Hdf5Conventions, CompressionKeepsEveryValue) {
  if (!BuiltIn(ExportFormat::Hdf5)) GTEST_SKIP() << "this build has no HDF5 support";
  TempDir dir;
  const struct {
    const char* name;
    std::int64_t samples;
    std::int64_t block_samples;
    std::string storage;
  } cases[] = {
      {"shorter than a chunk", 3000, 700, "chunked 3000, shuffle, deflate 1"},
      {"blocks across chunks, a short last chunk", 100001, 10007, "chunked 65536, shuffle, deflate 1"},
      {"one block of several chunks", 140000, 140000, "chunked 65536, shuffle, deflate 1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path recording = Write(dir.path(), "A.MEM", SpecOf("8835", 3, c.samples, "1V", "10"));
    const Expected expected = ExpectedOf(recording);
    ExportRequest request{recording, dir / "plain.h5", ExportFormat::Hdf5};
    request.block_samples = c.block_samples;
    ASSERT_TRUE(Export(request));
    request.output = dir / "compressed.h5";
    request.options.compress = true;
    const auto exported = Export(request);
    ASSERT_TRUE(exported) << EnglishText(exported.error());

    const LibraryFile plain = ReadHdf5File(dir / "plain.h5");
    const LibraryFile compressed = ReadHdf5File(dir / "compressed.h5");
    ASSERT_TRUE(compressed.read) << compressed.failure;
    EXPECT_EQ(compressed.columns, plain.columns);
    EXPECT_EQ(compressed.columns.at("time"), expected.time);
    for (std::size_t j = 0; j < expected.labels.size(); ++j) {
      EXPECT_EQ(compressed.columns.at(expected.labels[j]), expected.values[j]) << expected.labels[j];
      EXPECT_EQ(compressed.storage.at(expected.labels[j]), c.storage);
    }
    EXPECT_EQ(compressed.texts, plain.texts);
    EXPECT_EQ(compressed.time_axis, plain.time_axis);
    EXPECT_LT(fs::file_size(dir / "compressed.h5"), fs::file_size(dir / "plain.h5"));
  }
}

TEST(ExportConventions, OnlyHdf5IsCompressed) {
  TempDir dir;
  const fs::path recording = Write(dir.path(), "A.MEM", SpecOf("8835", 2, 100));
  for (const ExportFormatEntry& format : BuiltInExportFormats()) {
    if (format.make == nullptr || format.format == ExportFormat::Hdf5) continue;
    SCOPED_TRACE(std::string(format.name));
    ExportRequest request{recording, dir / "out", format.format};
    request.options.compress = true;
    const auto refused = Export(request);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind, ErrorKind::Usage);
    EXPECT_EQ(EnglishText(refused.error()), std::string(format.title) + " files cannot be compressed, only HDF5");
    EXPECT_FALSE(fs::exists(dir / "out"));
  }
}

// The texts as MATLAB, scipy.io.loadmat and h5py find them: the recording's file name
// (Japanese, beyond 16 bits, long enough to be cut in the file's header), a range whose
// unit holds a byte that is no UTF-8, and an empty unit.
TEST(MatTexts, ReadBackAsWrittenInEveryVersion) {
  TempDir dir;
  std::string long_name;
  for (int i = 0; i < 40; ++i) long_name += "測";
  long_name += ".MEM";
  const std::string names[] = {"A0001.MEM", "ΣA0001.MEM", "測定データ_波形1.MEM", "波形😀.MEM", long_name};
  const struct {
    const char* name;
    ExportFormat format;
    std::uint64_t mat_v5_limit_bytes;
    const char* text_type;  // how a MATLAB file keeps its texts
  } formats[] = {
      {"hdf5", ExportFormat::Hdf5, SinkOptions{}.mat_v5_limit_bytes, nullptr},
      {"mat version 5", ExportFormat::Mat, SinkOptions{}.mat_v5_limit_bytes, "utf-8"},
      {"mat version 7.3", ExportFormat::Mat, 0, "utf-16"},
  };
  for (const std::string& name : names) {
    RecordingSpec spec = SpecOf("MR8880", 3, 100, "500mV", "10");
    spec.channels[1].range = "1\x83V";
    spec.channels[2].range = "2";  // no unit: an empty text
    const fs::path recording = Write(dir.path(), name, spec);
    for (const auto& format : formats) {
      if (!BuiltIn(format.format)) continue;
      SCOPED_TRACE(name + ", " + format.name);
      ExportRequest request{recording, dir / "out.bin", format.format};
      request.options.mat_v5_limit_bytes = format.mat_v5_limit_bytes;
      const auto exported = Export(request);
      ASSERT_TRUE(exported) << EnglishText(exported.error());
      const LibraryFile file =
          format.format == ExportFormat::Hdf5 ? ReadHdf5File(request.output) : ReadMatFile(request.output);
      ASSERT_TRUE(file.read) << file.failure;
      const std::map<std::string, std::string> texts = {
          {"source_file", name},   {"model", "MR8880"},
          {"ch1/label", "ch1"},    {"ch1/range_text", "500mV"},
          {"ch1/unit", "mV"},      {"ch2/range_text", "1\uFFFDV"},
          {"ch2/unit", "\uFFFDV"}, {"ch3/unit", ""},
          {"time_per_div", "1ms"}, {"start_date_time", "2012-10-06T10:00:00"},
      };
      for (const auto& [key, value] : texts) EXPECT_EQ(file.texts.at(key), value) << key;
      if (format.text_type == nullptr) continue;
      for (const auto& [key, type] : file.text_types) {
        if (file.texts.at(key).empty()) continue;  // an empty text has no data to tell
        EXPECT_EQ(type, format.text_type) << key;
      }
      if (format.mat_v5_limit_bytes == 0) continue;
      // Version 5's header: 116 bytes of text, which a reader shows as it stands.
      std::string header(116, '\0');
      std::ifstream(request.output, std::ios::binary).read(header.data(), 116);
      header.erase(header.find_last_not_of(std::string(" \0", 2)) + 1);
      EXPECT_EQ(ValidUtf8(header), header);
      EXPECT_EQ(header.rfind("MATLAB 5.0 MAT-file, exported by memmerge from ", 0), 0u) << header;
    }
  }
}

}  // namespace
}  // namespace memmerge::testing
