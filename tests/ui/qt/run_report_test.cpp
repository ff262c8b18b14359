// The window's Qt view: a run's report, the preview's place, Enter in a directory list.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include "cli/demo_recordings.h"
#include "ui/qt/path_text.h"
#include "ui/qt/waveform_window.h"
#include "window_test_support.h"

namespace memmerge::ui::qt::testing {
namespace {

namespace fs = std::filesystem;

// Each test builds its own fixture: the demo recordings are written into the fresh temporary
// directory before the model reads it, the window is loaded without the About box, and side 0
// points at master, side 1 at slave.
struct DemoWindow : WindowFixture {
  DemoWindow() : WindowFixture([](const fs::path& dir) { EXPECT_TRUE(cli::WriteDemoRecordings(dir)); }) {
    Load();
    form.Dir1(0).SetPath(dir / "master");
    form.Dir1(1).SetPath(dir / "slave");
  }
  // Only visible RunReport dialogs count: a report that was closed but still exists as the
  // window's child must not be taken for one that is shown.
  std::vector<QDialog*> Reports() const {
    std::vector<QDialog*> shown;
    for (QDialog* dialog : window.findChildren<QDialog*>(QStringLiteral("RunReport"))) {
      if (dialog->isVisible()) shown.push_back(dialog);
    }
    return shown;
  }
};

// A run into a folder that is not there fails every pair: the report opens beside the
// window, its text the model's, whole and selectable; the next run's replaces it.
TEST(WindowRunReport, AFailingRunShowsItsReportInACopyableWindow) {
  DemoWindow f;
  // The output prefix points into a directory that does not exist, so the merge of every pair
  // fails and the run ends with a report of failures.
  f.form.Text1().SetText((f.dir / "gone").string() + "/Σ");
  QTest::mouseClick(f.Widget(f.form.Command4()), Qt::LeftButton);

  ASSERT_EQ(f.Reports().size(), 1u);
  QDialog* report = f.Reports().front();
  EXPECT_EQ(report->windowTitle(), "変換結果");
  EXPECT_EQ(report->windowModality(), Qt::NonModal);
  auto* text = report->findChild<QPlainTextEdit*>(QStringLiteral("RunReportText"));
  ASSERT_NE(text, nullptr);
  EXPECT_TRUE(text->isReadOnly());
  EXPECT_TRUE(text->textInteractionFlags() & Qt::TextSelectableByMouse);
  // The dialog shows the model's own report joined line by line with "\n", so the view adds and
  // drops nothing.
  EXPECT_EQ(text->toPlainText().toStdString(), f.form.last_run_report().JapaneseText("\n"));
  EXPECT_EQ(text->blockCount(), 4);  // the sum, then the three pairs
  EXPECT_TRUE(
      text->toPlainText().startsWith("変換終了: 合成 0 件、相手なし 1 件、失敗 3 件\n合成失敗: WAVE0001.MEM + "));
  // The window goes on; the status line keeps its sum and shows it whole in its tip.
  EXPECT_TRUE(f.Widget(f.form.Command4())->isEnabled());
  auto* status = f.Widget(f.form.StatusLine());
  // With nothing merged the tip is the status text alone; after a run that merged a file the tip
  // also carries the preview offer.
  EXPECT_EQ(status->toolTip(), status->text());

  // A second failing run must replace the report, not add another, so the count stays at one and
  // the shown dialog is fetched again.
  QTest::mouseClick(f.Widget(f.form.Command4()), Qt::LeftButton);
  EXPECT_EQ(f.Reports().size(), 1u);
  report = f.Reports().front();
  // The first push button found in the report closes it; processEvents lets the close take effect
  // before the reports are counted.
  report->findChild<QPushButton*>()->click();
  QApplication::processEvents();
  EXPECT_TRUE(f.Reports().empty());

  // With the output directory now present every pair merges, and a run without failures must leave
  // no report open.
  fs::create_directories(f.dir / "gone");
  QTest::mouseClick(f.Widget(f.form.Command4()), Qt::LeftButton);
  EXPECT_TRUE(f.Reports().empty()) << "a clean run shows no report";
}

TEST(WindowRunReport, APreviewOpensOverTheEndButton) {
  DemoWindow f;
  auto* files = f.Widget(f.form.File1(0));
  const QRect line = files->visualItemRect(files->findItems("WAVE0002.MEM", Qt::MatchExactly).front());
  QTest::mouseClick(files->viewport(), Qt::LeftButton, {}, line.center());
  QTest::mouseDClick(files->viewport(), Qt::LeftButton, {}, line.center());
  QApplication::processEvents();
  WaveformWindow* preview = nullptr;
  // The preview is not a child of the window, so it is looked for among the top-level widgets.
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (auto* found = dynamic_cast<WaveformWindow*>(widget); found && found->isVisible()) preview = found;
  }
  ASSERT_NE(preview, nullptr);
  QPushButton* exit = f.Widget(f.form.Command5());
  // The centre of the end button, taken in screen coordinates, must lie inside the preview's
  // frame, as PreviewTopLeft centres the preview over that button.
  EXPECT_TRUE(preview->frameGeometry().contains(exit->mapToGlobal(exit->rect().center())))
      << "preview at " << preview->x() << "," << preview->y();
  // Closing the preview keeps it from counting as a top-level window in later tests.
  preview->close();
}

TEST(WindowRunReport, EnterOnADirectoryOpensIt) {
  DemoWindow f;
  auto* tree = f.Widget(f.form.Dir1(1));
  // The search is recursive because the temporary directory sits below its parents in the tree;
  // TextOf gives the path's name as the tree shows it.
  const auto found = tree->findItems(TextOf(f.dir.path().filename()), Qt::MatchExactly | Qt::MatchRecursive);
  ASSERT_FALSE(found.isEmpty());
  tree->setFocus();
  tree->setCurrentItem(found.front());
  // Return on the current item must make that directory the side's path, as opening it would.
  QTest::keyClick(tree, Qt::Key_Return);
  QApplication::processEvents();
  EXPECT_EQ(f.form.Dir1(1).path(), f.dir.path());
}

}  // namespace
}  // namespace memmerge::ui::qt::testing
