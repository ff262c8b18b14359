/*
 * Drives the export command end to end through RunMemmerge and checks its exit status, both output
 * streams and the files written. Most tests build the same two-channel recording in a temporary
 * directory and move the current directory there with InDirectory, so a default or relative output
 * lands where the test can look for it. The tests cover the options that succeed, a set of
 * refusals that must write nothing, "-o -" to standard output, recordings that have no physical
 * scale, independence from the global locale, and formats that this build lacks a library for.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <locale>
#include <string>
#include <string_view>
#include <vector>

#include "base/file_io.h"
#include "cli_test_support.h"
#include "export/export_format.h"
#include "memfile/mem_writer.h"
#include "support/temp_dir.h"

namespace memmerge::cli::testing {
namespace {

namespace fs = std::filesystem;
using memmerge::testing::ReadBytes;
using memmerge::testing::TempDir;

// The current directory moved into dir for as long as the object lives.
class InDirectory {
 public:
  // The current directory belongs to the whole process, so every relative path resolves against
  // dir until the destructor restores the old one. That restore also happens when an ASSERT leaves
  // the test early. Copying is deleted, so the restore runs exactly once.
  explicit InDirectory(const fs::path& dir) : previous_(fs::current_path()) { fs::current_path(dir); }
  ~InDirectory() { fs::current_path(previous_); }
  InDirectory(const InDirectory&) = delete;
  InDirectory& operator=(const InDirectory&) = delete;

 private:
  fs::path previous_;
};

// A recording of 2 channels x 100 samples (8835, 500mV, 10 % pre-trigger) in dir/rec.
fs::path Recording(const TempDir& dir) {
  fs::create_directory(dir / "rec");
  RecordingSpec spec;
  spec.samples = 100;
  spec.record_length_div = "1";
  spec.value = [](std::int64_t k, int c) { return static_cast<int>(k * 16 - c * 3200); };
  // EXPECT rather than ASSERT, because this function returns a value; a failed write is recorded
  // and the test goes on to fail later.
  EXPECT_TRUE(WriteRecording(dir / "rec" / "A0001.MEM", spec));
  return dir / "rec" / "A0001.MEM";
}

// Returns up to count lines, each ending in "\n", and fewer if the file is shorter.
std::string FirstLines(const fs::path& path, int count) {
  std::ifstream in(path);
  std::string lines, line;
  for (int i = 0; i < count && std::getline(in, line); ++i) lines += line + "\n";
  return lines;
}

TEST(ExportCommand, WritesWhatTheOptionsAsk) {
  struct Case {
    const char* name;
    std::vector<std::string> options;  // after "export FILE"
    std::string written;               // relative to the current directory
    std::string out;                   // standard output after "wrote <written> "
    // Compared as a prefix, and only when it is not empty.
    std::string first_lines;           // of a CSV: header and first row
  };
  const Case cases[] = {
      {"CSV beside the current directory",
       {},
       "A0001.csv",
       "(100 samples x 2 channels, CSV)\n",
       "time [s],ch1 [mV],ch2 [mV]\n-1e-04,0,-1000\n"},
      {"format from the output's extension", {"-o", "x.h5"}, "x.h5", "(100 samples x 2 channels, HDF5)\n", ""},
      {"format named", {"--format", "mat"}, "A0001.mat", "(100 samples x 2 channels, MATLAB)\n", ""},
      {"compressed", {"-o", "x.h5", "--compress"}, "x.h5", "(100 samples x 2 channels, HDF5)\n", ""},
      {"a delimiter, channels and a window",
       {"--delimiter", ";", "--channels", "ch2", "--from", "0", "--to", "0.00001"},
       "A0001.csv",
       "(2 samples x 1 channels, CSV)\n",
       "time [s];ch2 [mV]\n0;-950\n1e-05;-945\n"},
      {"tabs",
       {"--delimiter", "tab", "-o", "t.txt"},
       "t.txt",
       "(100 samples x 2 channels, CSV)\n",
       "time [s]\tch1 [mV]\tch2 [mV]\n-1e-04\t0\t-1000\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto format = ExportFormatOfExtension(fs::path(c.written).extension().string());
    // A case whose format this build cannot make is skipped.
    // FormatsWithoutTheirLibrariesAreRefusedAsUsage checks those formats instead.
    if (format && EntryOf(BuiltInExportFormats(), *format).make == nullptr) continue;  // not in this build
    TempDir dir;
    const fs::path recording = Recording(dir);
    const InDirectory here(dir.path());
    std::vector<std::string> args = {"export", recording.string()};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const auto run = RunMemmerge(args);
    EXPECT_EQ(run.status, kExitOk) << run.err;
    // With no -o, the output is named after the recording and placed in the current directory,
    // which InDirectory set to dir.
    EXPECT_EQ(run.out, "wrote " + c.written + " " + c.out);
    EXPECT_TRUE(run.err.empty()) << run.err;
    EXPECT_TRUE(fs::is_regular_file(dir / c.written));
    if (!c.first_lines.empty()) {
      // Window case: 0 s to 1e-05 s covers samples k=10 and k=11. For ch2 that is 160-3200=-3040
      // counts, or -950 mV, and then -945 mV.
      EXPECT_EQ(FirstLines(dir / c.written, 3).substr(0, c.first_lines.size()), c.first_lines);
    }
  }
}

// Follows only the errors about an option's value; the other refusals end without it.
const std::string kHelp = "Run with --help for more information.\n";

TEST(ExportCommand, RefusesWhatItCannotDo) {
  struct Case {
    const char* name;
    std::vector<std::string> options;  // after "export FILE"
    int status;
    std::string err;  // FILE and DIR stand for the recording and the temporary directory
  };
  const Case cases[] = {
      {"unknown format",
       {"--format", "xlsx"},
       kExitUsage,
       "memmerge: \"xlsx\" is not an export format (csv, hdf5, mat)\n"},
      {"a delimiter that numbers contain",
       {"--delimiter", "."},
       kExitUsage,
       "memmerge: --delimiter \".\": give one character that no number contains, or \"tab\"\n"},
      {"a delimiter of two characters",
       {"--delimiter", ",,"},
       kExitUsage,
       "memmerge: --delimiter \",,\": give one character that no number contains, or \"tab\"\n"},
      {"a channel that does not exist",
       {"--channels", "ch1,ch3"},
       kExitFailure,
       "memmerge: FILE: no channel \"ch3\"; the recording has ch1, ch2\n"},
      {"an empty window",
       {"--from", "0.5", "--to", "0.6"},
       kExitFailure,
       "memmerge: FILE: no sample lies from 0.5 s to 0.6 s; the record runs from -0.0001 s to 0.00089 s\n"},
      {"a bound that is no number", {"--from", "soon"}, kExitUsage, ""},
      // Values that mean nothing: each names the option and the value.
      {"an empty delimiter",
       {"--delimiter", ""},
       kExitUsage,
       "memmerge: --delimiter \"\": give one character that no number contains, or \"tab\"\n"},
      {"an empty output", {"-o", ""}, kExitUsage, "memmerge: --output: the value is empty\n" + kHelp},
      {"no channels", {"--channels", ""}, kExitUsage, "memmerge: --channels: the value is empty\n" + kHelp},
      {"a channel list ending in a comma",
       {"--channels", "ch1,"},
       kExitUsage,
       "memmerge: --channels: \"ch1,\" holds an empty item; separate the items by single commas\n" + kHelp},
      {"a channel list starting with a comma",
       {"--channels", ",ch1"},
       kExitUsage,
       "memmerge: --channels: \",ch1\" holds an empty item; separate the items by single commas\n" + kHelp},
      {"a blank channel",
       {"--channels", "ch1, ,ch2"},
       kExitUsage,
       "memmerge: --channels: \"ch1, ,ch2\" holds an empty item; separate the items by single commas\n" + kHelp},
      {"a bound of nan",
       {"--from", "nan"},
       kExitUsage,
       "memmerge: --from: \"nan\" is not a number of seconds\n" + kHelp},
      {"a bound of inf", {"--to", "inf"}, kExitUsage, "memmerge: --to: \"inf\" is not a number of seconds\n" + kHelp},
      {"a bound beyond a double",
       {"--to", "1e999"},
       kExitUsage,
       "memmerge: --to: \"1e999\" is not a number of seconds\n" + kHelp},
      {"a hexadecimal bound",
       {"--from", "0x10"},
       kExitUsage,
       "memmerge: --from: \"0x10\" is not a number of seconds\n" + kHelp},
      {"an empty bound", {"--from", ""}, kExitUsage, "memmerge: --from: the value is empty\n" + kHelp},
      {"HDF5 to standard output",
       {"-o", "-", "--format", "hdf5"},
       kExitUsage,
       "memmerge: -o -: HDF5 cannot be written to standard output, only CSV\n"},
      {"MATLAB to standard output",
       {"-o", "-", "--format", "mat"},
       kExitUsage,
       "memmerge: -o -: MATLAB cannot be written to standard output, only CSV\n"},
      {"compressed CSV",
       {"--compress"},
       kExitUsage,
       "memmerge: --compress: CSV files cannot be compressed, only HDF5\n"},
      {"a compressed MATLAB file",
       {"-o", "x.mat", "--compress"},
       kExitUsage,
       "memmerge: --compress: MATLAB files cannot be compressed, only HDF5\n"},
      {"the recording itself",
       {"-o", "FILE"},
       kExitFailure,
       "memmerge: FILE: is the recording itself; name another output\n"},
      {"an output that cannot be written",
       {"-o", "DIR/none/x.csv"},
       kExitFailure,
       "memmerge: DIR/none/x.csv: output directory DIR/none does not exist\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const fs::path recording = Recording(dir);
    const InDirectory here(dir.path());
    // Replaces every "FILE", then every "DIR", in both the options and the expected error text, so
    // the expectations can name paths that are known only at run time.
    const auto substitute = [&](std::string text) {
      for (auto at = text.find("FILE"); at != std::string::npos; at = text.find("FILE")) {
        text.replace(at, 4, recording.string());
      }
      for (auto at = text.find("DIR"); at != std::string::npos; at = text.find("DIR")) {
        text.replace(at, 3, dir.path().string());
      }
      return text;
    };
    std::vector<std::string> args = {"export", recording.string()};
    for (const auto& option : c.options) args.push_back(substitute(option));
    const auto before = ReadBytes(recording);
    const auto run = RunMemmerge(args);
    EXPECT_EQ(run.status, c.status) << run.err;
    // An empty err means only the status is checked. The "soon" case relies on this.
    if (!c.err.empty()) {
      EXPECT_EQ(run.err, substitute(c.err));
    }
    EXPECT_TRUE(run.out.empty()) << run.out;
    // Nothing written anywhere, the recording untouched.
    std::vector<std::string> names;
    // Recursive, so the only entries allowed are rec and A0001.MEM. An output anywhere under dir,
    // including the current directory, would make a third entry.
    for (const auto& entry : fs::recursive_directory_iterator(dir.path()))
      names.push_back(entry.path().filename().string());
    EXPECT_EQ(names.size(), 2u) << ::testing::PrintToString(names);
    EXPECT_EQ(ReadBytes(recording), before);
  }
}

// -o - is standard output, as for most tools: the CSV goes there, byte for byte what
// the file would hold, and nothing else; no file named "-" appears.
TEST(ExportCommand, DashWritesTheCsvToStandardOutput) {
  // Each option set runs twice: once to "-o -" and once to x.csv. The two outputs are then
  // compared byte for byte.
  for (const std::vector<std::string>& options :
       {std::vector<std::string>{}, {"--channels", "ch2", "--from", "0", "--delimiter", ";"}, {"--counts"}}) {
    SCOPED_TRACE(::testing::PrintToString(options));
    TempDir dir;
    const fs::path recording = Recording(dir);
    const InDirectory here(dir.path());
    std::vector<std::string> args = {"export", recording.string()};
    args.insert(args.end(), options.begin(), options.end());
    std::vector<std::string> to_file = args;
    // Copied before "-o -" is appended, so the file run differs only in its output.
    to_file.insert(to_file.end(), {"-o", (dir / "x.csv").string()});
    args.insert(args.end(), {"-o", "-"});
    const auto streamed = RunMemmerge(args);
    EXPECT_EQ(streamed.status, kExitOk) << streamed.err;
    EXPECT_EQ(streamed.err, "");
    EXPECT_FALSE(fs::exists(dir / "-"));
    ASSERT_EQ(RunMemmerge(to_file).status, kExitOk);
    const auto bytes = ReadBytes(dir / "x.csv");
    EXPECT_EQ(streamed.out, std::string(bytes.begin(), bytes.end()));
  }
}

// Counts per division of 0, or a range without a number, would write every value as 0
// (some as -0): refused, with the way out; --counts writes the decoded values.
TEST(ExportCommand, ARecordingWithoutAScaleIsRefusedUnlessCountsAreAsked) {
  // Here the values are k*16 - ch*3200 - 1. With --counts, k=0 gives -1 and -3201 and k=1 gives 15
  // and -3185, and the time column is still in seconds.
  struct Case {
    const char* name;
    std::function<void(RecordingSpec&)> change;
    std::string reason;  // after "memmerge: FILE: "
  };
  const Case cases[] = {
      {"counts per division 0", [](RecordingSpec& spec) { spec.counts_per_div = "0"; },
       "counts per division is 0, so the samples have no physical value"},
      {"a range text without a number", [](RecordingSpec& spec) { spec.channels[1].range = "--"; },
       "channel ch2: range \"--\" has no usable number, so its samples have no physical value"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const fs::path recording = dir / "A.MEM";
    RecordingSpec spec;
    spec.samples = 100;
    spec.record_length_div = "1";
    spec.value = [](std::int64_t k, int ch) { return static_cast<int>(k * 16 - ch * 3200 - 1); };
    c.change(spec);
    ASSERT_TRUE(WriteRecording(recording, spec));
    const fs::path csv = dir / "A.csv";
    const auto refused = RunMemmerge({"export", recording.string(), "-o", csv.string()});
    EXPECT_EQ(refused.status, kExitFailure);
    EXPECT_EQ(refused.err,
              "memmerge: " + recording.string() + ": " + c.reason + "; --counts exports the sample values instead\n");
    // The refused run must not leave a partial CSV behind.
    EXPECT_FALSE(fs::exists(csv));

    const auto counted = RunMemmerge({"export", recording.string(), "-o", csv.string(), "--counts"});
    EXPECT_EQ(counted.status, kExitOk) << counted.err;
    EXPECT_EQ(FirstLines(csv, 3), "time [s],ch1 [count],ch2 [count]\n-1e-04,-1,-3201\n-9e-05,15,-3185\n");
  }
}

// A C++ locale whose decimal point is a comma, as a user's may be.
struct CommaDecimal final : std::numpunct<char> {
  char do_decimal_point() const override { return ','; }
};

TEST(ExportCommand, TheLocalePlaysNoPart) {
  TempDir dir;
  const fs::path recording = Recording(dir);
  // Makes the comma locale the global one for the run, and keeps the previous one so it can be put
  // back.
  const std::locale previous = std::locale::global(std::locale(std::locale::classic(), new CommaDecimal));
  const auto run = RunMemmerge({"export", recording.string(), "-o", (dir / "x.csv").string(), "--delimiter", ";"});
  // Restored before the checks, so later tests see the previous locale whatever these find. The
  // rows expected are the ones a classic-locale run gives.
  std::locale::global(previous);
  EXPECT_EQ(run.status, kExitOk) << run.err;
  EXPECT_EQ(FirstLines(dir / "x.csv", 3), "time [s];ch1 [mV];ch2 [mV]\n-1e-04;0;-1000\n-9e-05;5;-995\n");
}

// A format whose library the build lacks (MATLAB in the Windows build, any of them with
// -DMEMMERGE_WITH_HDF5=OFF or -DMEMMERGE_WITH_MATIO=OFF) is refused as a wrong command line,
// named or taken from the output's extension, and nothing is written; CSV works as always.
TEST(ExportCommand, FormatsWithoutTheirLibrariesAreRefusedAsUsage) {
  TempDir dir;
  const std::string recording = DisplayPath(Recording(dir));
  // Stays false in a build that has every library; the test then reports itself as skipped after
  // the CSV check.
  bool any_missing = false;
  for (const ExportFormatEntry& entry : BuiltInExportFormats()) {
    if (entry.make != nullptr) continue;
    any_missing = true;
    const std::string output = DisplayPath(dir / ("x" + std::string(entry.extension)));
    // Each missing format is tried two ways, named with --format and implied by the output's
    // extension, and both must be refused.
    const std::vector<std::string> ways[] = {{"--format", std::string(entry.name), "-o", output}, {"-o", output}};
    for (const auto& options : ways) {
      SCOPED_TRACE(options.front() + " " + std::string(entry.title));
      std::vector<std::string> args = {"export", recording};
      args.insert(args.end(), options.begin(), options.end());
      const auto run = RunMemmerge(args);
      EXPECT_EQ(run.status, kExitUsage);
      EXPECT_EQ(run.err, "memmerge: " + output + ": this build has no " + std::string(entry.title) + " support\n");
      EXPECT_TRUE(run.out.empty()) << run.out;
      EXPECT_FALSE(fs::exists(output));
    }
  }
  // CSV must work whatever the build lacks.
  const auto csv = RunMemmerge({"export", recording, "-o", DisplayPath(dir / "x.csv")});
  EXPECT_EQ(csv.status, kExitOk) << csv.err;
  EXPECT_TRUE(fs::is_regular_file(dir / "x.csv"));
  if (!any_missing) GTEST_SKIP() << "this build writes every format";
}

// The help offers what the build writes and nothing it would refuse: each format's name
// (HDF5, MATLAB) and extension appear exactly when the build has its library.
TEST(ExportCommand, HelpNamesOnlyTheFormatsOfThisBuild) {
  // Both the title and the extension must appear exactly when the entry has a maker.
  const auto help = RunMemmerge({"export", "--help"});
  ASSERT_EQ(help.status, kExitOk) << help.err;
  const auto names = [&](std::string_view text) { return help.out.find(text) != std::string::npos; };
  for (const ExportFormatEntry& entry : BuiltInExportFormats()) {
    SCOPED_TRACE(entry.title);
    const bool built = entry.make != nullptr;
    EXPECT_EQ(names(entry.title), built) << help.out;
    EXPECT_EQ(names(entry.extension), built) << help.out;
  }
  EXPECT_TRUE(names("(default: ./NAME.csv")) << help.out;
}

}  // namespace
}  // namespace memmerge::cli::testing
