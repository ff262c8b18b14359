// Bad input and failed writes give a clear error naming the file and leave nothing
// behind: no output, no temporary file, an earlier file at the output unchanged.
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "base/output_file.h"
#include "base/platform/platform.h"
#include "export/export_run.h"
#include "export_fixture.h"
#include "support/temp_dir.h"

namespace memmerge::testing {
namespace {

namespace fs = std::filesystem;

// Stands in an output location before each export. Every failing case must leave these bytes
// unchanged.
const std::vector<std::uint8_t> kEarlier = {'e', 'a', 'r', 'l', 'i', 'e', 'r'};

// Every name in dir, its subdirectories' included.
std::vector<std::string> Names(const fs::path& dir) {
  // Lists directories as well as files, so a leftover temporary file or directory changes the
  // list.
  std::vector<std::string> names;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    names.push_back(fs::relative(entry.path(), dir).string());
  }
  // Sorted so that comparisons do not depend on the order in which directories are iterated.
  std::sort(names.begin(), names.end());
  return names;
}

// Every regular file below dir by its bytes.
std::map<std::string, std::vector<std::uint8_t>> Contents(const fs::path& dir) {
  // Keyed by relative path in an ordered map, so two snapshots compare equal exactly when they
  // hold the same files with the same bytes.
  std::map<std::string, std::vector<std::uint8_t>> contents;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    if (entry.is_regular_file()) contents[fs::relative(entry.path(), dir).string()] = ReadBytes(entry.path());
  }
  return contents;
}

// Stops the export after its first block.
class CancelAtOnce final : public ExportObserver {
 public:
  // Answers true on every query, so the export stops at its first check.
  bool StopRequested() override { return true; }
};

TEST(ExportErrors, BadInputIsNamedAndLeavesNothingBehind) {
  struct Case {
    const char* name;
    // Adjusts the request made for dir/A.MEM (2 channels x 100 samples of 8835,
    // 10 % pre-trigger: -0.0001 s to 0.00089 s) into dir/out/.
    std::function<void(const fs::path& dir, ExportRequest&)> arrange;
    ErrorKind kind;
    std::string message;  // DIR stands for the directory
  };
  // Truncating A.MEM to 18 × 512 + 399 = 9615 bytes leaves it one byte short of its data end at
  // 9616. Cutting it to 100 or 1000 bytes stops inside the 9216-byte header area, and both give
  // the same message.
  const Case cases[] = {
      {"no such file", [](const fs::path& dir, ExportRequest& r) { r.source = dir / "missing.MEM"; },
       ErrorKind::CannotOpen, "DIR/missing.MEM: cannot open: No such file or directory"},
      {"not a recording",
       [](const fs::path& dir, ExportRequest& r) {
         // 600 bytes of 'x' are long enough to be read, and the signature is reported as "xx".
         WriteBytes(dir / "text.MEM", std::vector<std::uint8_t>(600, 'x'));
         r.source = dir / "text.MEM";
       },
       ErrorKind::NotRecognised, "DIR/text.MEM: not a recognised recording: signature \"xx\" is not \"HW\""},
      {"data section shorter than the header says",
       [](const fs::path& dir, ExportRequest&) { fs::resize_file(dir / "A.MEM", 18 * 512 + 399); }, ErrorKind::TooShort,
       "DIR/A.MEM: file of 9615 bytes is shorter than its data section, which ends at byte 9616"},
      {"a channel the recording does not have",
       [](const fs::path&, ExportRequest& r) {
         // The error lists the channels the recording does have, ch1 and ch2.
         r.channels = {"ch1", "ch7"};
       },
       ErrorKind::Invalid, "DIR/A.MEM: no channel \"ch7\"; the recording has ch1, ch2"},
      {"a channel named twice",
       [](const fs::path&, ExportRequest& r) {
         r.channels = {"ch2", "ch2"};
       },
       ErrorKind::Invalid, "DIR/A.MEM: channel \"ch2\" is named twice"},
      {"a window after the record", [](const fs::path&, ExportRequest& r) { r.from_seconds = 1; }, ErrorKind::Invalid,
       "DIR/A.MEM: no sample lies from 1 s to 0.00089 s; the record runs from -0.0001 s to 0.00089 s"},
      {"a window between two samples",
       [](const fs::path&, ExportRequest& r) {
         // The record spans 0.00099 s over 99 intervals, so samples are 10 µs apart. A window from
         // 1 µs to 2 µs falls between the samples at 0 and 10 µs and holds none.
         r.from_seconds = 0.000001;
         r.to_seconds = 0.000002;
       },
       ErrorKind::Invalid,
       "DIR/A.MEM: no sample lies from 1E-06 s to 2E-06 s; the record runs from -0.0001 s to 0.00089 s"},
      {"the output is the recording", [](const fs::path& dir, ExportRequest& r) { r.output = dir / "A.MEM"; },
       ErrorKind::Invalid, "DIR/A.MEM: is the recording itself; name another output"},
      {"another recording at the output",
       [](const fs::path& dir, ExportRequest& r) {
         // The file at the output is a valid recording, but not the source, and it is still
         // refused.
         Write(dir / "out", "B.MEM", SpecOf("MR8880", 1, 50));
         r.output = dir / "out" / "B.MEM";
       },
       ErrorKind::Invalid, "DIR/out/B.MEM: is a MEM recording; name another output"},
      {"a directory at the output",
       [](const fs::path& dir, ExportRequest& r) {
         // A directory at the output is a write failure, not an invalid request.
         fs::create_directory(dir / "out" / "x.csv");
         r.output = dir / "out" / "x.csv";
       },
       ErrorKind::WriteFailed, "DIR/out/x.csv: not a regular file: a directory"},
      {"no output directory", [](const fs::path& dir, ExportRequest& r) { r.output = dir / "none" / "x.csv"; },
       ErrorKind::WriteFailed, "DIR/none/x.csv: output directory DIR/none does not exist"},
      {"an output directory that is a file",
       [](const fs::path& dir, ExportRequest& r) { r.output = dir / "A.MEM" / "x.csv"; }, ErrorKind::WriteFailed,
       "DIR/A.MEM/x.csv: output directory DIR/A.MEM does not exist"},
      {"counts per division 0",
       [](const fs::path& dir, ExportRequest&) {
         RecordingSpec spec = SpecOf("8835", 2, 100, "500mV", "10");
         spec.counts_per_div = "0";
         Write(dir, "A.MEM", spec);
       },
       ErrorKind::Unusable, "DIR/A.MEM: counts per division is 0, so the samples have no physical value"},
      {"a range without a number",
       [](const fs::path& dir, ExportRequest&) {
         RecordingSpec spec = SpecOf("8835", 2, 100, "500mV", "10");
         spec.channels[1].range = "--";
         Write(dir, "A.MEM", spec);
       },
       ErrorKind::Unusable,
       "DIR/A.MEM: channel ch2: range \"--\" has no usable number, so its samples have no physical value"},
      {"a range of 0 units",
       [](const fs::path& dir, ExportRequest& r) {
         // Channel ch3 is both the one with the 0V range and one of the chosen channels, so it is
         // the one named in the message.
         RecordingSpec spec = SpecOf("MR8880", 3, 100, "500mV", "10");
         spec.channels[2].range = "0V";
         Write(dir, "A.MEM", spec);
         r.channels = {"ch1", "ch3"};
       },
       ErrorKind::Unusable,
       "DIR/A.MEM: channel ch3: range \"0V\" has no usable number, so its samples have no physical value"},
      {"a negative header block count",
       [](const fs::path& dir, ExportRequest&) {
         // A negative count is reported against the last channel block, which is block 2 for two
         // channels.
         RecordingSpec spec = SpecOf("8835", 2, 100, "500mV", "10");
         spec.header_block_count = "-3";
         Write(dir, "A.MEM", spec);
       },
       ErrorKind::Unusable, "DIR/A.MEM: header block count -3 does not lie beyond the last channel block 2"},
      {"a file cut inside its header block",
       [](const fs::path& dir, ExportRequest&) { fs::resize_file(dir / "A.MEM", 100); }, ErrorKind::TooShort,
       "DIR/A.MEM: file ends inside its header area (100 bytes, header area 9216 bytes)"},
      {"a file cut inside its channel blocks",
       [](const fs::path& dir, ExportRequest&) { fs::resize_file(dir / "A.MEM", 1000); }, ErrorKind::TooShort,
       "DIR/A.MEM: file ends inside its header area (1000 bytes, header area 9216 bytes)"},
  };
  // Every case runs against every format that has a writer in this build. Formats without one are
  // covered by AFormatThisBuildLacksSaysSoAndWritesNothing.
  for (const Case& c : cases) {
    for (const ExportFormatEntry& format : BuiltInExportFormats()) {
      if (format.make == nullptr) continue;
      SCOPED_TRACE(std::string(c.name) + ", " + std::string(format.name));
      TempDir dir;
      // A fresh directory per case and format keeps one run's files out of the next run's
      // snapshots.
      Write(dir.path(), "A.MEM", SpecOf("8835", 2, 100, "500mV", "10"));
      fs::create_directory(dir / "out");
      WriteBytes(dir / "out" / "earlier", kEarlier);
      ExportRequest request{dir / "A.MEM", dir / "out" / "earlier", format.format};
      // Arrange runs before the snapshots, so the files it creates or truncates count as already
      // there.
      c.arrange(dir.path(), request);
      const auto before = Names(dir.path());
      const auto contents_before = Contents(dir.path());

      ExportObserver observer;
      const auto exported = ExportRecording(request, observer);
      ASSERT_FALSE(exported);
      EXPECT_EQ(exported.error().kind, c.kind);
      // The paths as the system spells them: DIR's own, and its separator between names.
      std::string message = c.message;
      // Separators are swapped before DIR is replaced, so the separators inside DisplayPath's own
      // spelling of DIR stay as it writes them.
      for (char& character : message) {
        if (character == '/') character = static_cast<char>(fs::path::preferred_separator);
      }
      // The search restarts from the start after each replacement, so every DIR in the message is
      // substituted.
      for (auto at = message.find("DIR"); at != std::string::npos; at = message.find("DIR")) {
        message.replace(at, 3, DisplayPath(dir.path()));
      }
      EXPECT_EQ(EnglishText(exported.error()), message);
      // The unchanged name list shows that no temporary file was left behind. The unchanged
      // contents show that no file was partly written.
      EXPECT_EQ(Names(dir.path()), before);
      EXPECT_EQ(Contents(dir.path()), contents_before);
      EXPECT_EQ(ReadBytes(dir / "out" / "earlier"), kEarlier);
    }
  }
}

// The window's export says it in Japanese; only a channel not chosen may lack a scale.
TEST(ExportErrors, ValuesWithoutAScaleAreRefusedInTheWindowsWordsToo) {
  // Channel ch1 has no usable range. Exporting all channels is refused, and the same request
  // limited to ch2 succeeds.
  TempDir dir;
  RecordingSpec spec = SpecOf("8835", 2, 100);
  spec.channels[0].range = "--";
  const fs::path recording = Write(dir.path(), "A.MEM", spec);
  ExportRequest request{recording, dir / "A.csv", ExportFormat::Csv};
  ExportObserver observer;
  const auto refused = ExportRecording(request, observer);
  ASSERT_FALSE(refused);
  // This message builds the path with path::string(), not DisplayPath.
  EXPECT_EQ(JapaneseText(refused.error()),
            recording.string() +
                ": チャンネル ch1: レンジ \"--\" に使える数値がないため、サンプル値を物理量に換算できません");
  // A refused export leaves no output file.
  EXPECT_FALSE(fs::exists(dir / "A.csv"));
  request.channels = {"ch2"};
  EXPECT_TRUE(ExportRecording(request, observer));
}

// Only CSV streams: the other formats go back to what they wrote.
TEST(ExportErrors, OnlyCsvGoesToAStream) {
  TempDir dir;
  const fs::path recording = Write(dir.path(), "A.MEM", SpecOf("8835", 2, 100));
  for (const ExportFormatEntry& format : BuiltInExportFormats()) {
    SCOPED_TRACE(std::string(format.name));
    std::string streamed;
    // An output of "-" together with a stream callback sends the bytes to the callback instead of
    // a file.
    ExportRequest request{recording, "-", format.format};
    request.stream = [&](std::span<const std::uint8_t> bytes) -> Status {
      streamed.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
      return {};
    };
    ExportObserver observer;
    const auto exported = ExportRecording(request, observer);
    if (format.format == ExportFormat::Csv) {
      ASSERT_TRUE(exported) << EnglishText(exported.error());
      const std::string start = "time [s],ch1 [mV],ch2 [mV]\n-1e-04,-10240,";
      EXPECT_EQ(streamed.substr(0, start.size()), start);
    } else if (format.make != nullptr) {
      ASSERT_FALSE(exported);
      EXPECT_EQ(exported.error().kind, ErrorKind::Usage);
      EXPECT_EQ(EnglishText(exported.error()),
                std::string(format.title) + " cannot be written to standard output, only CSV");
      EXPECT_EQ(streamed, "");
    }
    // Whether it succeeds or fails, streaming creates nothing in the directory, not even a file
    // named "-".
    EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"A.MEM"});
  }
}

TEST(ExportErrors, ACancelLeavesNothingAndTheEarlierFileAsItWas) {
  for (const ExportFormatEntry& format : BuiltInExportFormats()) {
    if (format.make == nullptr) continue;
    SCOPED_TRACE(std::string(format.name));
    TempDir dir;
    // With 5000 samples and blocks of 100, there are 50 blocks, so the cancel at the first check
    // comes before most of the writing.
    Write(dir.path(), "A.MEM", SpecOf("MR8880", 2, 5000));
    WriteBytes(dir / "earlier", kEarlier);
    ExportRequest request{dir / "A.MEM", dir / "earlier", format.format};
    request.block_samples = 100;
    CancelAtOnce cancel;
    const auto exported = ExportRecording(request, cancel);
    ASSERT_FALSE(exported);
    EXPECT_EQ(exported.error().kind, ErrorKind::Cancelled);
    EXPECT_EQ(EnglishText(exported.error()), (dir / "earlier").string() + ": export cancelled, nothing written");
    // Only the source and the earlier file remain, so no temporary file survives the cancel.
    EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{"A.MEM", "earlier"}));
    EXPECT_EQ(ReadBytes(dir / "earlier"), kEarlier);
  }
}

TEST(ExportErrors, AFormatThisBuildLacksSaysSoAndWritesNothing) {
  // A table like a build's without the libraries: the formats are there, their
  // writers are not.
  std::vector<ExportFormatEntry> without(BuiltInExportFormats().begin(), BuiltInExportFormats().end());
  for (ExportFormatEntry& entry : without) {
    if (entry.format != ExportFormat::Csv) entry.make = nullptr;
  }
  const struct {
    ExportFormat format;
    const char* english;
    const char* japanese;
  } cases[] = {
      {ExportFormat::Hdf5, "this build has no HDF5 support", "この版には HDF5 形式の書き出しが組み込まれていません"},
      {ExportFormat::Mat, "this build has no MATLAB support", "この版には MATLAB 形式の書き出しが組み込まれていません"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.english);
    TempDir dir;
    Write(dir.path(), "A.MEM", SpecOf("8835", 2, 100));
    ExportRequest request{dir / "A.MEM", dir / "A.out", c.format};
    ExportObserver observer;
    // The third argument replaces the built-in format table for this call.
    const auto exported = ExportRecording(request, observer, without);
    ASSERT_FALSE(exported);
    EXPECT_EQ(exported.error().kind, ErrorKind::Usage);
    EXPECT_EQ(EnglishText(exported.error()), (dir / "A.out").string() + ": " + c.english);
    EXPECT_EQ(JapaneseText(exported.error()), (dir / "A.out").string() + ": " + c.japanese);
    // The refusal happens before anything is created at the output.
    EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"A.MEM"});
  }
  // CSV needs no library and works everywhere.
  TempDir dir;
  Write(dir.path(), "A.MEM", SpecOf("8835", 2, 100));
  ExportObserver observer;
  EXPECT_TRUE(ExportRecording({dir / "A.MEM", dir / "A.csv", ExportFormat::Csv}, observer, without));
}

// Names are matched regardless of case, as "HDF5" shows. The error lists the formats in lower
// case, and an empty name is refused like any unknown one.
TEST(ExportFormats, NamesAndExtensions) {
  const struct {
    const char* name;
    std::optional<ExportFormat> format;
  } names[] = {{"csv", ExportFormat::Csv},
               {"HDF5", ExportFormat::Hdf5},
               {"mat", ExportFormat::Mat},
               {"xlsx", std::nullopt},
               {"", std::nullopt}};
  for (const auto& n : names) {
    SCOPED_TRACE(n.name);
    const auto format = ExportFormatNamed(n.name);
    ASSERT_EQ(format.has_value(), n.format.has_value());
    if (format) {
      EXPECT_EQ(*format, *n.format);
    } else {
      EXPECT_EQ(format.error().kind, ErrorKind::Usage);
      EXPECT_EQ(EnglishText(format.error()),
                "\"" + std::string(n.name) + "\" is not an export format (csv, hdf5, mat)");
    }
  }
  // Extensions are matched regardless of case too: ".H5" maps to HDF5.
  EXPECT_EQ(ExportFormatOfExtension(".H5"), ExportFormat::Hdf5);
  EXPECT_EQ(ExportFormatOfExtension(".mat"), ExportFormat::Mat);
  EXPECT_EQ(ExportFormatOfExtension(".txt"), std::nullopt);
  // Only the file name's stem is kept, with the format's extension; the recording's directory is
  // dropped.
  EXPECT_EQ(DefaultExportPath("/media/card/WAVE0001.MEM", ExportFormat::Hdf5), fs::path("WAVE0001.h5"));
  // Built with PathFromUtf8 on both sides so that the non-ASCII name compares the same way on
  // every platform.
  EXPECT_EQ(DefaultExportPath(platform::PathFromUtf8("ΣWAVE0001.MEM"), ExportFormat::Mat),
            platform::PathFromUtf8("ΣWAVE0001.mat"));
}

}  // namespace
}  // namespace memmerge::testing
