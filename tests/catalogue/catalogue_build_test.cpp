/*
 * Builds catalogues from directories of recordings made by the test writer and checks the start
 * time each file gets and the order they end in. A file whose signature, model or length is not
 * accepted keeps the zero time stamp, so it sorts before every recognised one, and its report
 * gives the reason. Equal start times come out in the order the selection sort makes of the
 * listing order. Only some names are catalogued: other extensions, a dot-led name and a directory
 * named like a recording are left out. A missing directory is an error, and the stage callback
 * shows which steps ran.
 */
#include "catalogue/catalogue_build.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "catalogue/selection_sort.h"
#include "memfile/date_time.h"
#include "memfile/mem_writer.h"
#include "support/temp_dir.h"

namespace memmerge {
namespace {

// Recognised files carry no reason, so an empty string here means no reason was given, not an
// empty message.
std::string Why(const CatalogueFileReport& file) { return file.unstamped ? EnglishText(*file.unstamped) : ""; }

// A recording of 2012-10-06 at the given time of day.
RecordingSpec StartingAt(const std::string& time) {
  RecordingSpec spec;
  spec.start_time = time;
  return spec;
}

// The stamp a recognised file from StartingAt should get: that time of day, on the day the
// helper's comment names.
TimeStamp OnTheDay(int hour, int minute, int second) { return FromCivil(2012, 10, 6, hour, minute, second); }

// An ASSERT inside a void helper returns only from the helper, so a failed write ends this call
// and the test carries on.
void Write(const testing::TempDir& dir, const std::string& name, const RecordingSpec& spec) {
  ASSERT_TRUE(WriteRecording(dir / name, spec));
}

std::vector<CatalogueStage> StagesOf(const std::filesystem::path& directory) {
  std::vector<CatalogueStage> stages;
  // Each stage is recorded in the order the callback reports it. EXPECT rather than ASSERT because
  // the function returns a value.
  const auto build = BuildCatalogue(directory, [&](CatalogueStage stage) { stages.push_back(stage); });
  EXPECT_TRUE(build);
  return stages;
}

TEST(CatalogueBuild, UnrecognisedFilesSortFirstWithTheZeroTimeStamp) {
  testing::TempDir dir;
  Write(dir, "A.MEM", StartingAt("10:00:05"));
  RecordingSpec unrecognised = StartingAt("09:00:00");
  unrecognised.signature = "XX";
  Write(dir, "B.MEM", unrecognised);
  Write(dir, "C.MEM", StartingAt("10:00:00"));

  // B.MEM starts at 09:00 yet gets stamp 0, so it comes first, ahead of C at 10:00:00 and A at
  // 10:00:05.
  const auto build = BuildCatalogue(dir.path());
  ASSERT_TRUE(build) << EnglishText(build.error());
  const RecordingCatalogue& catalogue = build->catalogue;
  EXPECT_EQ(catalogue.FileName, (std::vector<std::string>{"B.MEM", "C.MEM", "A.MEM"}));
  EXPECT_EQ(catalogue.StartTime, (std::vector<TimeStamp>{0, OnTheDay(10, 0, 0), OnTheDay(10, 0, 5)}));
  // Three entries, so the last index is 2.
  EXPECT_EQ(catalogue.LastIndex, 2);

  ASSERT_EQ(build->files.size(), 3u);
  for (const CatalogueFileReport& file : build->files) {
    SCOPED_TRACE(file.FileName);
    EXPECT_EQ(file.recognised(), file.FileName != "B.MEM");
    EXPECT_EQ(Why(file), file.FileName == "B.MEM"
                             ? (dir / "B.MEM").string() + ": not a recognised recording: signature \"XX\" is not \"HW\""
                             : "");
  }
}

TEST(CatalogueBuild, EqualStartTimesAreKeptInTheSelectionSortsOrder) {
  testing::TempDir dir;
  Write(dir, "P.MEM", StartingAt("10:00:00"));
  Write(dir, "Q.MEM", StartingAt("10:00:00"));
  Write(dir, "R.MEM", StartingAt("09:00:00"));
  Write(dir, "S.MEM", StartingAt("10:00:00"));
  Write(dir, "T.MEM", StartingAt("09:00:00"));

  const auto build = BuildCatalogue(dir.path());
  ASSERT_TRUE(build) << EnglishText(build.error());
  // Whatever order the file system lists them in, the result is the selection sort of
  // that listing order.
  RecordingCatalogue expected;
  // The expected catalogue is built in build->files order, which is the listing order, and then
  // sorted by the same routine. The test therefore fixes which of the equal stamps comes first
  // without relying on the file system's order.
  for (const CatalogueFileReport& file : build->files) {
    expected.FileName.push_back(file.FileName);
    expected.StartTime.push_back(file.FileName == "R.MEM" || file.FileName == "T.MEM" ? OnTheDay(9, 0, 0)
                                                                                      : OnTheDay(10, 0, 0));
  }
  // Five entries, indices 0 to 4, set as the build sets it before the sort is run.
  expected.LastIndex = 4;
  SelectionSortByStartTime(expected);
  EXPECT_EQ(build->catalogue.FileName, expected.FileName);
  EXPECT_EQ(build->catalogue.StartTime, expected.StartTime);
}

TEST(CatalogueBuild, SignatureAndModelDecideTheTimeStamp) {
  struct Case {
    const char* file;
    std::string signature;
    std::string model;
    bool recognised;
  };
  const Case cases[] = {
      {"hw-anything.mem", "HWxyz!", "8835", true},
      {"nul-junk.mem", "HW", std::string("8835\0junk", 9), true},
      {"8807.mem", "HW", "8807", true},
      {"8841.mem", "HW", "8841", true},
      {"mr8880.mem", "HW", "MR8880", true},
      {"blank-before-nul.mem", "HW", "8835 ", false},
      {"lower-case-model.mem", "HW", "mr8880", false},
      {"other-model.mem", "HW", "8808", false},
      {"lower-case-signature.mem", "hw", "8835", false},
      {"other-signature.mem", "XW", "8835", false},
      {"no-nul.mem", "HW", "883588358835", false},
  };
  testing::TempDir dir;
  for (const auto& c : cases) {
    RecordingSpec spec;
    spec.signature = c.signature;
    spec.model = c.model;
    Write(dir, c.file, spec);
  }
  const auto build = BuildCatalogue(dir.path());
  ASSERT_TRUE(build) << EnglishText(build.error());
  // Looked up by name, because the catalogue's order depends on the very stamps being checked.
  std::map<std::string, TimeStamp> stamps;
  for (std::size_t i = 0; i < build->catalogue.FileName.size(); ++i) {
    stamps[build->catalogue.FileName[i]] = build->catalogue.StartTime[i];
  }
  // Every written file is catalogued exactly once, recognised or not.
  ASSERT_EQ(stamps.size(), std::size(cases));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    EXPECT_EQ(stamps[c.file], c.recognised ? OnTheDay(10, 0, 0) : 0);
  }
}

TEST(CatalogueBuild, FilesTooShortOrNotOpenableStayWithTheZeroTimeStamp) {
  testing::TempDir dir;
  const std::vector<std::uint8_t> header = BuildHeaderArea(StartingAt("10:00:00"));
  // The iterator range copies just the first 108 bytes of the full header area.
  testing::WriteBytes(dir / "exactly-108.mem", {header.begin(), header.begin() + 108});
  testing::WriteBytes(dir / "only-107.mem", {header.begin(), header.begin() + 107});
  testing::WriteBytes(dir / "empty.mem", {});

  const auto build = BuildCatalogue(dir.path());
  ASSERT_TRUE(build) << EnglishText(build.error());
  std::map<std::string, CatalogueFileReport> files;
  for (const auto& file : build->files) files[file.FileName] = file;
  ASSERT_EQ(files.size(), 3u);
  EXPECT_TRUE(files["exactly-108.mem"].recognised());  // 108 bytes identify a recording
  EXPECT_FALSE(files["only-107.mem"].recognised());
  // It begins as a recording does: the reason is where it ends.
  EXPECT_EQ(Why(files["only-107.mem"]),
            (dir / "only-107.mem").string() + ": file ends inside its header area (107 bytes, header area 9216 bytes)");
  EXPECT_FALSE(files["empty.mem"].recognised());
  EXPECT_EQ(build->catalogue.LastIndex, 2);
  // The two unrecognised files take the zero stamps and sort ahead of the one recognised file.
  EXPECT_EQ(build->catalogue.StartTime, (std::vector<TimeStamp>{0, 0, OnTheDay(10, 0, 0)}));
}

TEST(CatalogueBuild, CataloguesOnlyMemFilesWhateverTheCaseOfTheirExtension) {
  testing::TempDir dir;
  Write(dir, "UPPER.MEM", StartingAt("10:00:02"));
  Write(dir, "lower.mem", StartingAt("10:00:01"));
  Write(dir, "notes.txt", StartingAt("10:00:00"));
  Write(dir, ".hidden.mem", StartingAt("10:00:00"));
  // A directory whose name ends in .mem is still not a file to catalogue.
  std::filesystem::create_directory(dir / "x.mem");

  const auto build = BuildCatalogue(dir.path());
  ASSERT_TRUE(build) << EnglishText(build.error());
  // Sorted by time, so lower.mem (10:00:01) comes before UPPER.MEM (10:00:02). notes.txt and
  // .hidden.mem are missing even though both hold recordings.
  EXPECT_EQ(build->catalogue.FileName, (std::vector<std::string>{"lower.mem", "UPPER.MEM"}));
  EXPECT_EQ(build->catalogue.StartTime, (std::vector<TimeStamp>{OnTheDay(10, 0, 1), OnTheDay(10, 0, 2)}));
}

TEST(CatalogueBuild, DirectoryEndingInTheSeparatorNamesFilesWithOneSeparator) {
  testing::TempDir dir;
  RecordingSpec unrecognised;
  unrecognised.signature = "XX";
  Write(dir, "B.MEM", unrecognised);
  // The trailing separator must not lead to a doubled one in the reason's path.
  const auto build = BuildCatalogue(dir.path().string() + "/");
  ASSERT_TRUE(build) << EnglishText(build.error());
  ASSERT_EQ(build->files.size(), 1u);
  EXPECT_EQ(Why(build->files[0]),
            dir.path().string() + "/B.MEM: not a recognised recording: signature \"XX\" is not \"HW\"");
}

TEST(CatalogueBuild, SmallDirectoriesAreNotSorted) {
  struct Case {
    const char* name;
    int files;
    std::int64_t last_index;
    std::vector<CatalogueStage> stages;
  };
  // With no files the last index is -1. Below two files only the loading stage runs; two files
  // also sort and load the initial data.
  const Case cases[] = {
      {"empty", 0, -1, {CatalogueStage::LoadingTimes}},
      {"one file", 1, 0, {CatalogueStage::LoadingTimes}},
      {"two files",
       2,
       1,
       {CatalogueStage::LoadingTimes, CatalogueStage::SortingTimes, CatalogueStage::LoadingInitialData}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TempDir dir;
    for (int k = 0; k < c.files; ++k) Write(dir, "F" + std::to_string(k) + ".MEM", StartingAt("10:00:00"));
    // StagesOf builds the catalogue once and the line below builds it again, so each case lists
    // the directory twice.
    EXPECT_EQ(StagesOf(dir.path()), c.stages);
    const auto build = BuildCatalogue(dir.path());
    ASSERT_TRUE(build);
    EXPECT_EQ(build->catalogue.LastIndex, c.last_index);
    EXPECT_EQ(build->catalogue.FileName.size(), static_cast<std::size_t>(c.files));  // one file is kept for pairing
  }
}

TEST(CatalogueBuild, MissingDirectoryIsAnError) {
  testing::TempDir dir;
  // Nothing is created while it tries, as the last check confirms.
  const auto build = BuildCatalogue(dir / "missing");
  ASSERT_FALSE(build);
  EXPECT_EQ(build.error().kind, ErrorKind::CannotOpen);
  EXPECT_EQ(EnglishText(build.error()),
            (dir / "missing").string() + ": cannot list directory: No such file or directory");
  EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
}

}  // namespace
}  // namespace memmerge
