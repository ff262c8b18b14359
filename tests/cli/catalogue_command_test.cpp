/*
 * Tests the catalogue command, which takes exactly one directory and prints one line per
 * recording, a date and time, a tab and the file name, ordered by start time. Each test writes
 * recordings into a fresh temporary directory and compares the status and both output streams in
 * full. A file whose signature is not "HW" still gets a line, and also a warning on standard
 * error. A missing path or a plain file fails with the system's reason, and a wrong number of
 * arguments is a usage error.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cli_test_support.h"
#include "memfile/mem_writer.h"
#include "support/temp_dir.h"

namespace memmerge::cli {
namespace {

using testing::RunMemmerge;

// Only the start time is set; every other field keeps RecordingSpec's default, so the files differ
// only in time and, for B.MEM, signature.
RecordingSpec StartingAt(const std::string& time) {
  RecordingSpec spec;
  spec.start_time = time;
  return spec;
}

TEST(CatalogueCommand, ListsFilesByStartTimeAndWarnsOfUnrecognisedOnes) {
  memmerge::testing::TempDir dir;
  ASSERT_TRUE(WriteRecording(dir / "A.MEM", StartingAt("10:00:05")));
  RecordingSpec unrecognised = StartingAt("09:00:00");
  unrecognised.signature = "XX";
  ASSERT_TRUE(WriteRecording(dir / "B.MEM", unrecognised));
  ASSERT_TRUE(WriteRecording(dir / "c.mem", StartingAt("10:00:00")));
  // notes.txt is a valid recording but is not listed, while c.mem is, so only the .MEM extension
  // selects files, in either case.
  ASSERT_TRUE(WriteRecording(dir / "notes.txt", StartingAt("10:00:00")));

  const auto run = RunMemmerge({"catalogue", dir.path().string()});
  EXPECT_EQ(run.status, kExitOk);
  // The order follows start time, not name: c.mem at 10:00:00 comes before A.MEM at 10:00:05, and
  // the unrecognised B.MEM sorts first with the time it is listed under.
  EXPECT_EQ(run.out,
            "1899/12/30 00:00:00\tB.MEM\n"
            "2012/10/06 10:00:00\tc.mem\n"
            "2012/10/06 10:00:05\tA.MEM\n");
  EXPECT_EQ(run.err, "memmerge: warning: " + (dir / "B.MEM").string() +
                         ": not a recognised recording: signature \"XX\" is not \"HW\"\n");
}

TEST(CatalogueCommand, EmptyDirectoryListsNothing) {
  memmerge::testing::TempDir dir;
  const auto run = RunMemmerge({"catalogue", dir.path().string()});
  EXPECT_EQ(run.status, kExitOk);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "");
}

TEST(CatalogueCommand, DirectoryThatCannotBeReadFails) {
  memmerge::testing::TempDir dir;
  // An empty file, used only as a path that exists but is not a directory.
  memmerge::testing::WriteBytes(dir / "file.mem", {});
  struct Case {
    const char* name;
    std::string path;
    std::string reason;
  };
  const Case cases[] = {
      {"missing", (dir / "missing").string(), "No such file or directory"},
      {"a file", (dir / "file.mem").string(), "Not a directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto run = RunMemmerge({"catalogue", c.path});
    EXPECT_EQ(run.status, kExitFailure);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "memmerge: " + c.path + ": cannot list directory: " + c.reason + "\n");
  }
}

// No directory and two directories are both refused before anything is read.
TEST(CatalogueCommand, WrongCommandLinesAreUsageErrors) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"catalogue"}, std::vector<std::string>{"catalogue", "a", "b"}}) {
    SCOPED_TRACE(::testing::PrintToString(args));
    EXPECT_EQ(RunMemmerge(args).status, kExitUsage);
  }
}

}  // namespace
}  // namespace memmerge::cli
