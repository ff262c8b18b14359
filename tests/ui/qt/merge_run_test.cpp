/*
 * Runs whole merges through the window's widgets. The first test types an output prefix, ticks two
 * invert boxes and clicks start. A timer queued before that click records the controls' state
 * during the run. It then runs the same merge on the command line and compares the written files
 * byte for byte. The second test sets the alignment row with clicks and keys, checks the settings
 * the model reads from them, then checks the run's report and output. ExpectWidgetsMirrorTheModel
 * confirms after each change that the widgets and the model agree.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <map>
#include <sstream>

#include "cli/command_line.h"
#include "cli/demo_recordings.h"
#include "window_test_support.h"

namespace memmerge::ui::qt::testing {
namespace {

namespace fs = std::filesystem;

// Reads the directory flat, without recursion, and maps each file name to its bytes. Two output
// directories compare equal only when they hold the same names with the same contents.
std::map<std::string, std::vector<std::uint8_t>> FilesIn(const fs::path& dir) {
  std::map<std::string, std::vector<std::uint8_t>> files;
  for (const auto& entry : fs::directory_iterator(dir)) {
    files[entry.path().filename().string()] = memmerge::testing::ReadBytes(entry.path());
  }
  return files;
}

TEST(WindowMergeRun, TheStartButtonWritesWhatTheCommandLineWritesWithTheWindowLockedMeanwhile) {
  WindowFixture f([](const fs::path& dir) { EXPECT_TRUE(cli::WriteDemoRecordings(dir)); });
  fs::create_directories(f.dir / "window");
  fs::create_directories(f.dir / "cli");
  f.Load();
  f.form.Dir1(0).SetPath(f.dir / "master");
  f.form.Dir1(1).SetPath(f.dir / "slave");

  // The settings go in through the widgets: the output prefix typed, the first master
  // channel and the second slave row inverted.
  auto* prefix = f.Widget(f.form.Text1());
  // Selecting everything first makes the typed keys replace what the box held, so the model's text
  // ends up exactly as typed.
  prefix->selectAll();
  QTest::keyClicks(prefix, QString::fromStdString((f.dir / "window").string() + "/"));
  // Sends "Σ" as the text of one key event with no key code, so the check below shows that
  // non-ASCII input reaches the model intact.
  QTest::sendKeyEvent(QTest::Click, prefix, Qt::Key_unknown, QStringLiteral("Σ"), Qt::NoModifier);
  EXPECT_EQ(f.form.Text1().text(), (f.dir / "window").string() + "/Σ");
  QTest::mouseClick(f.Widget(f.form.Check2(0)), Qt::LeftButton);
  // The slave's rows follow the master's kChannelRows rows, so this index is the slave's second
  // row; the command line below names it as --invert-slave 2.
  QTest::mouseClick(f.Widget(f.form.Check2(kChannelRows + 1)), Qt::LeftButton);
  EXPECT_EQ(f.form.Check2(0).value(), 1);
  EXPECT_EQ(f.form.Check2(kChannelRows + 1).value(), 1);

  // Looked at while the run lets pending events through after its first master file.
  const Control* const looked_at[] = {&f.form.Command4(), &f.form.Command1(), &f.form.Command5(),
                                      &f.form.Text1(),    &f.form.Text4(),    &f.form.Check1(),
                                      &f.form.Drive1(0),  &f.form.Dir1(0),    &f.form.File1(0)};
  std::map<std::string, bool> enabled_during_run;
  bool wait_cursor = false;
  // The zero-delay shot only fires when the event loop next runs. Here that happens inside the run
  // started by the click below, so the snapshot is taken mid-run rather than before or after it.
  QTimer::singleShot(0, [&] {
    for (const Control* control : looked_at) {
      enabled_during_run[std::string(control->name())] = f.Widget(*control)->isEnabled();
    }
    const QCursor* cursor = QApplication::overrideCursor();
    wait_cursor = cursor && cursor->shape() == Qt::WaitCursor;
  });
  QTest::mouseClick(f.Widget(f.form.Command4()), Qt::LeftButton);

  // Command5 is the only control looked at that stays usable during the run; every other one is
  // locked.
  const std::map<std::string, bool> expected = {
      {"Command4", false}, {"Command1", false}, {"Drive1", false}, {"Dir1", false},   {"File1", false},
      {"Command5", true},  {"Text1", false},    {"Text4", false},  {"Check1", false},
  };
  EXPECT_EQ(enabled_during_run, expected);
  EXPECT_TRUE(wait_cursor);
  // Once the run ends, the override cursor is gone and every control looked at is enabled again.
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  for (const Control* control : looked_at) EXPECT_TRUE(f.Widget(*control)->isEnabled()) << control->display_name();
  EXPECT_EQ(f.Widget(f.form.StatusLine())->text(), "変換終了: 合成 3 件、相手なし 1 件、失敗 0 件");
  // The panels show the last pair.
  EXPECT_EQ(f.Widget(f.form.InFileName(0))->text(), "WAVE0003.MEM");
  ExpectWidgetsMirrorTheModel(f);

  // Same sources and the same two inverted rows, written to the "cli" directory with the same "Σ"
  // prefix, so the only difference is the path taken.
  std::ostringstream out, err;
  const int status = cli::RunCommandLine(
      {"merge", "--master", (f.dir / "master").string(), "--slave", (f.dir / "slave").string(), "--output-prefix",
       (f.dir / "cli").string() + "/Σ", "--invert-master", "1", "--invert-slave", "2"},
      out, err);
  ASSERT_EQ(status, cli::kExitOk) << err.str();
  const auto by_window = FilesIn(f.dir / "window");
  // Three files, matching the status line's three merged pairs; the pair without a partner writes
  // nothing.
  EXPECT_EQ(by_window.size(), 3u);
  EXPECT_TRUE(by_window == FilesIn(f.dir / "cli"));
}

// The alignment row's choices go in through its widgets; the run then places the demo's
// first slave by its shared reference (ch5 on both recorders) and the report tells the
// figures; the demo's other pairs carry no ch5 and fail, naming it.
TEST(WindowMergeRun, TheAlignmentRowsChoicesReachTheRunAndItsReport) {
  WindowFixture f([](const fs::path& dir) { EXPECT_TRUE(cli::WriteDemoRecordings(dir)); });
  fs::create_directories(f.dir / "out");
  f.Load();
  f.form.Dir1(0).SetPath(f.dir / "master");
  f.form.Dir1(1).SetPath(f.dir / "slave");
  f.form.Text1().SetText((f.dir / "out").string() + "/");

  // Check3 turns alignment on. Each side's Combo1 is then stepped four entries down, which the
  // settings check expects to land on "ch5".
  QTest::mouseClick(f.Widget(f.form.Check3()), Qt::LeftButton);
  for (int s = 0; s < kSides; ++s) {
    for (int step = 0; step < 4; ++step) QTest::keyClick(f.Widget(f.form.Combo1(s)), Qt::Key_Down);
  }
  // One step down on Combo2 gives Sinc resampling, as asserted below.
  QTest::keyClick(f.Widget(f.form.Combo2()), Qt::Key_Down);
  const MergeSettings settings = f.form.SettingsFromControls();
  ASSERT_TRUE(settings.align_on_labels);
  EXPECT_EQ(settings.align_on_labels->master, "ch5");
  EXPECT_EQ(settings.align_on_labels->slave, "ch5");
  EXPECT_EQ(settings.resampling, Resampling::Sinc);
  ExpectWidgetsMirrorTheModel(f);

  std::vector<std::string> reports;
  // Collecting each report's text lets the failure messages print the whole report, and counting
  // them shows the run gives exactly one.
  f.form.SetRunReportHandler([&](const RunReport& report) { reports.push_back(report.JapaneseText()); });
  QTest::mouseClick(f.Widget(f.form.Command4()), Qt::LeftButton);
  ASSERT_EQ(reports.size(), 1u);
  const RunReport& report = f.form.last_run_report();
  ASSERT_EQ(report.lines().size(), 3u) << reports[0];
  EXPECT_EQ(report.lines()[0].kind, RunReportKind::PairAligned) << reports[0];
  EXPECT_TRUE(Japanese(report.lines()[0].text).starts_with("WAVE0001.MEM + WAVE0001.MEM: 遅れ ")) << reports[0];
  for (std::size_t i = 1; i < 3; ++i) {
    EXPECT_EQ(report.lines()[i].kind, RunReportKind::PairFailed) << reports[0];
    EXPECT_NE(Japanese(report.lines()[i].text).find("チャンネル \"ch5\" はありません"), std::string::npos)
        << reports[0];
  }
  EXPECT_TRUE(fs::exists(f.dir / "out" / "WAVE0001.MEM"));
  ExpectWidgetsMirrorTheModel(f);
}

}  // namespace
}  // namespace memmerge::ui::qt::testing
