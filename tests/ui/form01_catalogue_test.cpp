// A side's directory change and the refresh button: the catalogue on the window.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "form_test_support.h"
#include "memfile/date_time.h"
#include "support/temp_dir.h"
#include "ui/form01.h"

namespace memmerge::ui {
namespace {

using testing::Recording;
using testing::Write;

// Each test gets a fresh tree with start, master and slave directories, and a form opened on
// start, which holds the single recording S.MEM stamped 08:00:00.
class Form01Catalogue : public ::testing::Test {
 protected:
  Form01Catalogue() {
    for (const char* sub : {"start", "master", "slave"}) std::filesystem::create_directory(dir_ / sub);
    Write(dir_ / "start" / "S.MEM", Recording("08:00:00"));
    // The form is created only after S.MEM is written, so that it finds the file when it opens.
    form_ = std::make_unique<Form01>(dir_ / "start");
  }

  Form01& form() { return *form_; }
  std::filesystem::path path(const std::string& name) const { return dir_ / name; }

 private:
  // dir_ is declared before form_, so the form is destroyed before its directory is removed.
  memmerge::testing::TempDir dir_;
  std::unique_ptr<Form01> form_;
};

TEST_F(Form01Catalogue, DirectoryChangeShowsRangeAndCountAndKeepsTheSelection) {
  Write(path("master/A.MEM"), Recording("10:00:05"));
  RecordingSpec unrecognised = Recording("09:00:00");
  unrecognised.signature = "XX";
  Write(path("master/B.MEM"), unrecognised);
  Write(path("master/C.MEM"), Recording("10:00:00"));
  form().InFileName(0).SetCaption("S.MEM");

  form().Dir1(0).SetPath(path("master"));
  EXPECT_EQ(form().File1(0).path(), path("master"));
  EXPECT_EQ(form().File1(0).names().size(), 3u);
  // The catalogue is ordered by start time. Unrecognised B has the zero stamp and comes before C
  // (10:00:00) and A (10:00:05).
  EXPECT_EQ(form().catalogue(0).FileName, (std::vector<std::string>{"B.MEM", "C.MEM", "A.MEM"}));
  // For side 0, Label36 0 to 2 show the earliest start, the latest start and the file count. Side
  // 1's labels 3 to 5 stay blank.
  EXPECT_EQ(form().Label36(0).caption(), "1899/12/30 00:00:00");  // B carries the zero time stamp
  EXPECT_EQ(form().Label36(1).caption(), "2012/10/06 10:00:05");
  EXPECT_EQ(form().Label36(2).caption(), "3");
  EXPECT_EQ(form().InFileName(0).caption(), "S.MEM");  // two files or more: the selection stays
  EXPECT_EQ(form().Label28(0).caption(), "8835");
  EXPECT_FALSE(form().Label41(0).visible());
  EXPECT_EQ(form().mouse_pointer(), kDefaultPointer);
  EXPECT_EQ(form().catalogue_files(0).size(), 3u);
  for (int index = 3; index < 6; ++index) EXPECT_EQ(form().Label36(index).caption(), "") << index;
}

TEST_F(Form01Catalogue, StatusCaptionsShowWhileTheCatalogueIsBuilt) {
  struct Case {
    const char* name;
    int side;
    int files;
    std::vector<std::string> captions;
  };
  const Case cases[] = {
      {"two files, master", 0, 2, {"日時データロード中", "日時データソート中", "初期データロード中"}},
      {"two files, slave", 1, 2, {"日時データロード中", "日時データソート中", "初期データロード中"}},
      {"one file", 0, 1, {"日時データロード中"}},
      {"no file", 1, 0, {"日時データロード中"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    memmerge::testing::TempDir data;
    for (int k = 0; k < c.files; ++k) Write(data / ("F" + std::to_string(k) + ".MEM"), Recording());

    // What a view repainting on every notification would draw.
    std::vector<std::string> shown;
    std::vector<int> pointers;
    Label& status = form().Label41(c.side);
    const auto token = status.Observe([&] {
      // Records each distinct caption while the status label is visible, as a repainting view
      // would draw it.
      if (status.visible() && (shown.empty() || shown.back() != status.caption())) shown.push_back(status.caption());
      pointers.push_back(form().mouse_pointer());
    });
    form().Dir1(c.side).SetPath(data.path());
    // The observer captures locals of this iteration, so it is removed before they go.
    status.Unobserve(token);

    // Two or more files add the sort and initial-load stages. One file or none shows only the
    // loading caption.
    EXPECT_EQ(shown, c.captions);
    for (int pointer : pointers) EXPECT_EQ(pointer, kHourglass);
    EXPECT_FALSE(status.visible());
    EXPECT_EQ(form().mouse_pointer(), kDefaultPointer);
  }
}

TEST_F(Form01Catalogue, AtMostOneFileClearsTheRangeAndTheSelection) {
  Write(path("master/A.MEM"), Recording("10:00:00"));
  Write(path("master/B.MEM"), Recording("11:00:00"));
  Write(path("slave/ONLY.MEM"), Recording("10:00:03"));
  std::filesystem::create_directory(path("empty"));
  struct Case {
    const char* name;
    const char* directory;
    std::string count;
    std::vector<std::string> files;
  };
  const Case cases[] = {
      {"exactly one file", "slave", "1", {"ONLY.MEM"}},
      {"no file", "empty", "0", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Loading master first, with two files, sets a range and a selection, so the switch that
    // follows has something to clear.
    form().Dir1(1).SetPath(path("master"));
    form().InFileName(1).SetCaption("A.MEM");
    ASSERT_EQ(form().Label36(4).caption(), "2012/10/06 11:00:00");

    form().Dir1(1).SetPath(path(c.directory));
    EXPECT_EQ(form().Label36(3).caption(), "");
    EXPECT_EQ(form().Label36(4).caption(), "");
    EXPECT_EQ(form().Label36(5).caption(), c.count);
    EXPECT_EQ(form().InFileName(1).caption(), "");
    EXPECT_EQ(form().Label28(1).caption(), "");  // the cleared name cleared the panel
    EXPECT_EQ(form().Label12(16).caption(), "ch1");
    // The one file stays catalogued for pairing.
    EXPECT_EQ(form().catalogue(1).FileName, c.files);
    // LastIndex is the size minus one: 0 for one file, -1 for none.
    EXPECT_EQ(form().catalogue(1).LastIndex, static_cast<std::int64_t>(c.files.size()) - 1);
  }
  // After the last case, the empty directory, no start times remain. Changing to slave then gives
  // ONLY.MEM's one stamp.
  EXPECT_EQ(form().catalogue(1).StartTime.size(), 0u);
  form().Dir1(1).SetPath(path("slave"));
  EXPECT_EQ(form().catalogue(1).StartTime, std::vector<TimeStamp>{FromCivil(2012, 10, 6, 10, 0, 3)});
}

TEST_F(Form01Catalogue, DirectoryEndingInTheSeparatorIsUsedAsItStands) {
  Write(path("master/A.MEM"), Recording("10:00:00"));
  RecordingSpec unrecognised = Recording();
  unrecognised.signature = "XX";
  Write(path("master/B.MEM"), unrecognised);
  const std::string directory = path("master").string() + "/";

  form().Dir1(0).SetPath(directory);
  EXPECT_EQ(form().File1(0).path(), directory);
  EXPECT_EQ(form().catalogue(0).LastIndex, 1);
  ASSERT_EQ(form().catalogue_files(0).size(), 2u);
  for (const auto& file : form().catalogue_files(0)) {
    if (!file.recognised()) {
      const std::string why = EnglishText(*file.unstamped);
      // The directory is used as it stands, so its trailing separator is followed directly by the
      // file name in the reason.
      EXPECT_TRUE(why.starts_with(directory + "B.MEM: ")) << why;
    }
  }
  form().File1(0).Click("A.MEM");
  EXPECT_FALSE(form().last_read_error(0)) << EnglishText(*form().last_read_error(0));
}

TEST_F(Form01Catalogue, RefreshRebuildsBothSidesAndRereadsTheirLists) {
  Write(path("master/A.MEM"), Recording("10:00:00"));
  Write(path("slave/B.MEM"), Recording("10:00:01"));
  form().Dir1(0).SetPath(path("master"));
  form().Dir1(1).SetPath(path("slave"));
  Write(path("master/A2.MEM"), Recording("09:00:00"));
  Write(path("slave/B2.MEM"), Recording("11:00:00"));
  std::filesystem::remove(path("slave/B.MEM"));
  Write(path("slave/B3.MEM"), Recording("10:30:00"));

  form().Command1().Click();
  // A2 (09:00) sorts before A (10:00). On the slave side, removed B is gone and B3 (10:30)
  // precedes B2 (11:00).
  EXPECT_EQ(form().catalogue(0).FileName, (std::vector<std::string>{"A2.MEM", "A.MEM"}));
  EXPECT_EQ(form().catalogue(1).FileName, (std::vector<std::string>{"B3.MEM", "B2.MEM"}));
  EXPECT_EQ(form().File1(0).names().size(), 2u);
  EXPECT_EQ(form().File1(1).names().size(), 2u);
  EXPECT_EQ(form().Label36(2).caption(), "2");
  EXPECT_EQ(form().Label36(3).caption(), "2012/10/06 10:30:00");
  EXPECT_EQ(form().Dir1(0).path(), path("master"));  // the directories stay
}

TEST_F(Form01Catalogue, RefreshBeforeAnyDirectoryChangeCataloguesTheStartDirectory) {
  Write(path("start/T.MEM"), Recording("07:00:00"));
  // No catalogue is built before a directory change or a refresh.
  EXPECT_EQ(form().catalogue(0).LastIndex, -1);
  form().Command1_Click();
  for (int s = 0; s < kSides; ++s) {
    SCOPED_TRACE(s);
    // Both sides list the start directory: T (07:00) before S (08:00). Label36(3 * s + 2) is each
    // side's count, that is, labels 2 and 5.
    EXPECT_EQ(form().catalogue(s).FileName, (std::vector<std::string>{"T.MEM", "S.MEM"}));
    EXPECT_EQ(form().Label36(3 * s + 2).caption(), "2");
  }
}

TEST_F(Form01Catalogue, DirectoryThatCannotBeListedGivesAnEmptyCatalogue) {
  Write(path("master/A.MEM"), Recording("10:00:00"));
  Write(path("master/B.MEM"), Recording("10:00:01"));
  form().Dir1(0).SetPath(path("master"));
  // The second change replaces master's two-file catalogue with an empty one and records the
  // listing error.
  form().Dir1(0).SetPath(path("missing"));
  EXPECT_EQ(form().catalogue(0).LastIndex, -1);
  EXPECT_TRUE(form().catalogue(0).FileName.empty());
  ASSERT_TRUE(form().catalogue_error(0));
  EXPECT_EQ(EnglishText(*form().catalogue_error(0)),
            path("missing").string() + ": cannot list directory: No such file or directory");
  EXPECT_EQ(form().Label36(2).caption(), "0");
  EXPECT_EQ(form().Label36(0).caption(), "");
  EXPECT_EQ(form().mouse_pointer(), kDefaultPointer);
  // The failed listing does not create the directory.
  EXPECT_FALSE(std::filesystem::exists(path("missing")));
}

}  // namespace
}  // namespace memmerge::ui
