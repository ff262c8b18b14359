#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include "cli/demo_recordings.h"
#include "support/temp_dir.h"
#include "ui/qt/waveform_window.h"
#include "window_test_support.h"

namespace memmerge::ui::qt::testing {
namespace {

namespace fs = std::filesystem;

// As a mouse does it: a click, then the double click and its release.
void DoubleClick(QWidget* widget, QPoint at) {
  QTest::mouseClick(widget, Qt::LeftButton, {}, at);
  QTest::mouseDClick(widget, Qt::LeftButton, {}, at);
  QTest::mouseRelease(widget, Qt::LeftButton, {}, at);
  QApplication::processEvents();
}

void DoubleClick(QListWidget* list, const QString& name) {
  const auto found = list->findItems(name, Qt::MatchExactly);
  ASSERT_FALSE(found.isEmpty()) << name.toStdString();
  DoubleClick(list->viewport(), list->visualItemRect(found.front()).center());
}

void DoubleClick(QLabel* label) { DoubleClick(label, label->rect().center()); }

// The windows opened beside the main window, by their titles.
QStringList OpenedTitles(const QWidget& main_window) {
  QStringList titles;
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (widget != &main_window && widget->isVisible()) titles << widget->windowTitle();
  }
  return titles;
}

WaveformWindow* OnlyPreview() {
  const auto previews = QApplication::topLevelWidgets();
  WaveformWindow* found = nullptr;
  for (QWidget* widget : previews) {
    if (auto* preview = dynamic_cast<WaveformWindow*>(widget); preview && preview->isVisible()) {
      EXPECT_EQ(found, nullptr) << "more than one preview";
      found = preview;
    }
  }
  return found;
}

struct DemoWindow : WindowFixture {
  DemoWindow() : WindowFixture([](const fs::path& dir) { EXPECT_TRUE(cli::WriteDemoRecordings(dir)); }) {
    Load();
    form.Dir1(0).SetPath(dir / "master");
    form.Dir1(1).SetPath(dir / "slave");
  }
};

TEST(WindowPreview, DoubleClickingAFileInEitherListOpensItsWaveforms) {
  for (const int side : {0, 1}) {
    SCOPED_TRACE("side " + std::to_string(side));
    DemoWindow f;
    DoubleClick(f.Widget(f.form.File1(side)), "WAVE0002.MEM");

    EXPECT_EQ(OpenedTitles(f.window), QStringList{"波形表示 - WAVE0002.MEM"});
    WaveformWindow* preview = OnlyPreview();
    ASSERT_NE(preview, nullptr);
    EXPECT_FALSE(preview->isModal());
    EXPECT_EQ(preview->windowModality(), Qt::NonModal);
    // The first click of the double click selected the file, as a click does.
    EXPECT_EQ(f.form.InFileName(side).caption(), "WAVE0002.MEM");
    // The main window goes on as before.
    EXPECT_TRUE(f.Widget(f.form.Command4())->isEnabled());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    ExpectWidgetsMirrorTheModel(f);

    // It draws at the size the user gives it.
    preview->resize(700, 500);
    const QImage shown = preview->grab().toImage();
    EXPECT_EQ(shown.size(), QSize(700, 500) * preview->devicePixelRatio());
  }
}

TEST(WindowPreview, DoubleClickingASidesSelectedFileOpensItsWaveforms) {
  DemoWindow f;
  // Nothing selected yet: nothing to show.
  DoubleClick(f.Widget(f.form.InFileName(1)));
  EXPECT_TRUE(OpenedTitles(f.window).isEmpty());

  f.form.File1(1).Click("WAVE0003.MEM");
  DoubleClick(f.Widget(f.form.InFileName(1)));
  EXPECT_EQ(OpenedTitles(f.window), QStringList{"波形表示 - WAVE0003.MEM"});
  ASSERT_NE(OnlyPreview(), nullptr);
  EXPECT_EQ(f.form.InFileName(1).caption(), "WAVE0003.MEM");
}

TEST(WindowPreview, AfterARunTheStatusLineOpensTheLastMergedFile) {
  DemoWindow f;
  fs::create_directories(f.dir / "out");
  auto* status = f.Widget(f.form.StatusLine());
  DoubleClick(status);  // before any run it offers nothing
  EXPECT_TRUE(OpenedTitles(f.window).isEmpty());
  EXPECT_EQ(status->toolTip(), "");

  f.form.Text1().SetText((f.dir / "out").string() + "/Σ");
  QTest::mouseClick(f.Widget(f.form.Command4()), Qt::LeftButton);
  // The run's summary stays as it was; the tool tip shows it whole, then the offer.
  EXPECT_EQ(status->text(), "変換終了: 合成 3 件、相手なし 1 件、失敗 0 件");
  EXPECT_EQ(status->toolTip(),
            "変換終了: 合成 3 件、相手なし 1 件、失敗 0 件\nダブルクリックで波形表示: ΣWAVE0003.MEM");

  DoubleClick(status);
  EXPECT_EQ(OpenedTitles(f.window), QStringList{"波形表示 - ΣWAVE0003.MEM"});
  ASSERT_NE(OnlyPreview(), nullptr);
}

TEST(WindowPreview, AFileThatCannotBeDrawnShowsWhyWithoutStoppingTheWindow) {
  DemoWindow f;
  memmerge::testing::WriteBytes(f.dir / "master" / "WAVE0009.MEM", std::vector<std::uint8_t>(600, 'x'));
  f.form.Command1().Click();  // refresh: the new file is listed
  DoubleClick(f.Widget(f.form.File1(0)), "WAVE0009.MEM");

  EXPECT_EQ(OnlyPreview(), nullptr);
  EXPECT_EQ(OpenedTitles(f.window), QStringList{"波形表示 - WAVE0009.MEM"});
  auto* message = f.window.findChild<QMessageBox*>("WaveformMessage");
  ASSERT_NE(message, nullptr);
  EXPECT_EQ(message->windowModality(), Qt::NonModal);
  EXPECT_EQ(message->text().toStdString(),
            "波形を表示できません。\n" + (f.dir / "master" / "WAVE0009.MEM").string() +
                ": 対応する記録計の波形ファイルではありません: 識別子 \"xx\" が \"HW\" ではありません");
  // The window still answers: another file opens its preview beside the message.
  DoubleClick(f.Widget(f.form.File1(0)), "WAVE0001.MEM");
  EXPECT_NE(OnlyPreview(), nullptr);
  message->close();
}

}  // namespace
}  // namespace memmerge::ui::qt::testing
