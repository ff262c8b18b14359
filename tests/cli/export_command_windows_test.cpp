// The Windows build has neither HDF5 nor matio: asked for those formats, export says so
// and writes nothing, while CSV works as everywhere.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/file_io.h"
#include "cli_test_support.h"
#include "memfile/mem_writer.h"
#include "support/temp_dir.h"

namespace memmerge::cli::testing {
namespace {

namespace fs = std::filesystem;
using memmerge::testing::TempDir;

// Gathers the bare names in a directory, in iteration order, so the test can check that a refused
// export left nothing beside the recording. Each name goes through DisplayPath so it compares as
// the same text the messages use.
std::vector<std::string> Names(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(DisplayPath(entry.path().filename()));
  return names;
}

TEST(ExportCommandWindows, FormatsWithoutTheirLibrariesAreRefusedAsUsage) {
  TempDir dir;
  RecordingSpec spec;
  spec.samples = 100;
  spec.record_length_div = "1";
  spec.value = [](std::int64_t k, int c) { return static_cast<int>(k - c); };
  ASSERT_TRUE(WriteRecording(dir / "A.MEM", spec));
  const std::string recording = DisplayPath(dir / "A.MEM");

  const struct {
    std::vector<std::string> options;
    std::string output;
    std::string title;
  } cases[] = {
      {{"--format", "hdf5", "-o"}, "x.h5", "HDF5"},
      {{"-o"}, "x.h5", "HDF5"},  // the format from the extension
      {{"--format", "mat", "-o"}, "x.mat", "MATLAB"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.output + " " + c.title);
    std::vector<std::string> args = {"export", recording};
    args.insert(args.end(), c.options.begin(), c.options.end());
    // The output path is built as display text because the expected error message quotes it back
    // exactly.
    const std::string output = DisplayPath(dir / c.output);
    args.push_back(output);
    const auto run = RunMemmerge(args);
    // A refused format is a usage error: the message names the output and the missing support,
    // standard output stays empty, and no file, not even a partial one, appears.
    EXPECT_EQ(run.status, kExitUsage);
    EXPECT_EQ(run.err, "memmerge: " + output + ": this build has no " + c.title + " support\n");
    EXPECT_TRUE(run.out.empty()) << run.out;
    EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"A.MEM"});
  }

  // The same recording exported as CSV succeeds and makes a regular file, so the refusals above
  // depend on the format and not on the recording.
  const auto csv = RunMemmerge({"export", recording, "-o", DisplayPath(dir / "x.csv")});
  EXPECT_EQ(csv.status, kExitOk) << csv.err;
  EXPECT_TRUE(fs::is_regular_file(dir / "x.csv"));
}

}  // namespace
}  // namespace memmerge::cli::testing
