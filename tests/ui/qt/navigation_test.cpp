#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include "cli/demo_recordings.h"
#include "ui/qt/path_text.h"
#include "window_test_support.h"

namespace memmerge::ui::qt::testing {
namespace {

namespace fs = std::filesystem;

QTreeWidgetItem* FindDirectory(QTreeWidget* tree, const QString& name) {
  const auto found = tree->findItems(name, Qt::MatchExactly | Qt::MatchRecursive);
  return found.isEmpty() ? nullptr : found.front();
}

// As a mouse does it: a click, then the double click and its release. (For widgets the
// test library's double click alone is the double-click event without the first click.)
void DoubleClick(QTreeWidget* tree, QTreeWidgetItem* item) {
  const QPoint at = tree->visualItemRect(item).center();
  QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at);
  QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, at);
  QTest::mouseRelease(tree->viewport(), Qt::LeftButton, {}, at);
  QApplication::processEvents();  // the directory opens once the view is done with the click
}

void Click(QListWidget* list, const QString& name) {
  const auto found = list->findItems(name, Qt::MatchExactly);
  ASSERT_FALSE(found.isEmpty()) << name.toStdString();
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(found.front()).center());
}

QStringList Names(QListWidget* list) {
  QStringList names;
  for (int i = 0; i < list->count(); ++i) names << list->item(i)->text();
  return names;
}

struct DemoWindow : WindowFixture {
  DemoWindow() : WindowFixture([](const fs::path& dir) { EXPECT_TRUE(cli::WriteDemoRecordings(dir)); }) { Load(); }
};

TEST(WindowNavigation, ChoosingADirectoryBuildsItsCatalogueUnderTheWaitCursor) {
  DemoWindow f;
  auto* tree = f.Widget(f.form.Dir1(0));
  // The side's directory, the way down to it and what lies below.
  ASSERT_NE(FindDirectory(tree, TextOf(f.dir.path().filename())), nullptr);
  EXPECT_EQ(tree->currentItem()->text(0), TextOf(f.dir.path().filename()));
  QTreeWidgetItem* master = FindDirectory(tree, "master");
  ASSERT_NE(master, nullptr);
  EXPECT_NE(FindDirectory(tree, "slave"), nullptr);

  // While the catalogue is built the status shows at once under the wait cursor.
  std::vector<std::string> status;
  auto* progress = f.Widget(f.form.Label41(0));
  f.form.Label41(0).Observe([&] {
    if (!progress->isVisible()) return;
    const QCursor* cursor = QApplication::overrideCursor();
    status.push_back(progress->text().toStdString() +
                     (cursor && cursor->shape() == Qt::WaitCursor ? " (wait cursor)" : " (no wait cursor)"));
  });
  DoubleClick(tree, master);

  EXPECT_EQ(f.form.Dir1(0).path(), f.dir / "master");
  EXPECT_EQ(status, (std::vector<std::string>{"日時データロード中 (wait cursor)", "日時データソート中 (wait cursor)",
                                              "初期データロード中 (wait cursor)"}));
  EXPECT_FALSE(progress->isVisible());
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  EXPECT_EQ(f.Widget(f.form.Label36(2))->text(), "4");
  EXPECT_EQ(f.Widget(f.form.Label36(0))->text(), "2012/10/06 10:00:00");
  EXPECT_EQ(f.Widget(f.form.Label36(1))->text(), "2012/10/06 10:20:00");
  EXPECT_EQ(Names(f.Widget(f.form.File1(0))),
            (QStringList{"WAVE0001.MEM", "WAVE0002.MEM", "WAVE0003.MEM", "WAVE0004.MEM"}));
  EXPECT_EQ(f.Widget(f.form.Label36(5))->text(), "");  // the slave's side is untouched

  // Up again through the list: the directory above holds no MEM file.
  tree = f.Widget(f.form.Dir1(0));
  DoubleClick(tree, FindDirectory(tree, TextOf(f.dir.path().filename())));
  EXPECT_EQ(f.form.Dir1(0).path(), f.dir.path());
  EXPECT_EQ(f.Widget(f.form.Label36(2))->text(), "0");
  EXPECT_EQ(f.Widget(f.form.File1(0))->count(), 0);
  ExpectWidgetsMirrorTheModel(f);
}

TEST(WindowNavigation, ClickingAFileFillsTheSidesPanels) {
  DemoWindow f;
  f.form.Dir1(1).SetPath(f.dir / "slave");
  auto* files = f.Widget(f.form.File1(1));
  Click(files, "WAVE0003.MEM");

  EXPECT_EQ(f.Widget(f.form.InFileName(1))->text(), "WAVE0003.MEM");
  EXPECT_EQ(f.Widget(f.form.Label28(1))->text(), "8835");
  EXPECT_EQ(f.Widget(f.form.Label15(4))->text(), "12/10/06(土)");
  EXPECT_EQ(f.Widget(f.form.Label15(5))->text(), QString::fromStdString(f.form.Label15(5).caption()));
  EXPECT_FALSE(f.Widget(f.form.Label15(5))->text().isEmpty());
  EXPECT_EQ(f.Widget(f.form.Label28(0))->text(), "----");  // the master's side is untouched
  // Rows without a channel are drawn disabled.
  const int channels = f.form.shown_recording(1)->AnalogChannelCount();
  ASSERT_GT(channels, 0);
  ASSERT_LT(channels, kChannelRows);
  EXPECT_TRUE(f.Widget(f.form.Label14(kChannelRows + channels - 1))->isEnabled());
  EXPECT_FALSE(f.Widget(f.form.Label14(kChannelRows + channels))->isEnabled());
  EXPECT_EQ(f.Widget(f.form.Label14(kChannelRows + channels))->text(), "--");
  EXPECT_EQ(files->currentItem()->text(), "WAVE0003.MEM");

  // Moving to the next name with the keys selects it as a click would.
  files->setFocus();
  QTest::keyClick(files, Qt::Key_Up);
  EXPECT_EQ(f.form.InFileName(1).caption(), "WAVE0002.MEM");
  EXPECT_EQ(f.Widget(f.form.InFileName(1))->text(), "WAVE0002.MEM");
  ExpectWidgetsMirrorTheModel(f);
}

TEST(WindowNavigation, ChoosingADriveShowsItsDirectory) {
  DemoWindow f;
  auto* drives = f.Widget(f.form.Drive1(0));
  ASSERT_GT(drives->count(), 0);
  EXPECT_EQ(drives->currentText(), TextOf(f.form.Drive1(0).drive()));
  EXPECT_TRUE(f.form.Drive1(0).drives() == std::vector<fs::path>(f.form.Drive1(1).drives()));

  // A volume mounted at the demo's master directory, as the platform would tell it.
  std::vector<fs::path> volumes = f.form.Drive1(0).drives();
  volumes.push_back(f.dir / "master");
  f.form.Drive1(0).SetDrives(volumes, f.form.Drive1(0).drive());
  const int index = drives->findText(TextOf(f.dir / "master"));
  ASSERT_GE(index, 0);
  drives->setCurrentIndex(index);
  emit drives->activated(index);

  EXPECT_EQ(f.form.Drive1(0).drive(), f.dir / "master");
  EXPECT_EQ(f.form.Dir1(0).path(), f.dir / "master");
  EXPECT_EQ(f.Widget(f.form.Dir1(0))->currentItem()->text(0), "master");
  EXPECT_EQ(f.Widget(f.form.Label36(2))->text(), "4");
}

TEST(WindowNavigation, RefreshTakesInFilesThatAppearedSince) {
  DemoWindow f;
  f.form.Dir1(0).SetPath(f.dir / "master");
  fs::copy_file(f.dir / "master" / "WAVE0001.MEM", f.dir / "master" / "WAVE0009.MEM");
  EXPECT_EQ(f.Widget(f.form.File1(0))->count(), 4);
  QTest::mouseClick(f.Widget(f.form.Command1()), Qt::LeftButton);
  EXPECT_EQ(f.Widget(f.form.File1(0))->count(), 5);
  EXPECT_EQ(f.Widget(f.form.Label36(2))->text(), "5");
}

}  // namespace
}  // namespace memmerge::ui::qt::testing
