// The preview as an instrument through its widgets: the mouse and the keys reach the
// model, and the export takes what is seen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QTest>
#include <QWheelEvent>
#include <fstream>

#include "memfile/mem_writer.h"
#include "support/temp_dir.h"
#include "ui/qt/waveform_painter.h"
#include "ui/qt/waveform_window.h"

namespace memmerge::ui::qt::testing {
namespace {

namespace fs = std::filesystem;
using memmerge::testing::TempDir;

// A preview of 2 channels x 3000 samples at 100 kHz, drawn once so that its plot is
// known.
struct Preview {
  Preview() {
    RecordingSpec spec;
    spec.samples = 3000;
    spec.record_length_div = "30";
    spec.value = [](std::int64_t k, int c) { return static_cast<int>(k % 400 - c); };
    EXPECT_TRUE(WriteRecording(dir / "A0001.MEM", spec));
    window = dynamic_cast<WaveformWindow*>(OpenWaveformPreview(dir / "A0001.MEM", nullptr));
    EXPECT_NE(window, nullptr);
    canvas = window->findChild<QWidget*>(QStringLiteral("WaveformCanvas"));
    EXPECT_NE(canvas, nullptr);
    canvas->grab();
  }
  ~Preview() {
    SetExportDialog({});
    delete window;
  }
  Preview(const Preview&) = delete;
  Preview& operator=(const Preview&) = delete;

  TempDir dir;
  WaveformWindow* window = nullptr;
  QWidget* canvas = nullptr;
};

TEST(PreviewInstrument, MouseAndKeysReachTheModel) {
  Preview p;
  PreviewModel& model = p.window->model();
  ASSERT_GT(model.plot_width(), 100);
  // Where the plot lies: the column the model gives a click is the pixel's.
  QTest::mouseClick(p.canvas, Qt::LeftButton, {}, QPoint(p.canvas->width() / 2, p.canvas->height() / 2));
  ASSERT_TRUE(model.cursor_a());
  const double a = *model.cursor_a();
  QTest::mouseClick(p.canvas, Qt::LeftButton, Qt::ShiftModifier,
                    QPoint(p.canvas->width() / 2 + 100, p.canvas->height() / 2));
  ASSERT_TRUE(model.cursor_b());
  EXPECT_GT(*model.cursor_b(), a);
  QTest::keyClick(p.canvas, Qt::Key_Escape);
  EXPECT_FALSE(model.cursor_a());

  QTest::keyClick(p.canvas, Qt::Key_Plus);
  EXPECT_LT(model.count(), 3000);
  QTest::keyClick(p.canvas, Qt::Key_Home);
  EXPECT_EQ(model.count(), 3000);
  const QPointF middle(p.canvas->width() / 2.0, p.canvas->height() / 2.0);
  QWheelEvent wheel(middle, p.canvas->mapToGlobal(middle), {}, QPoint(0, 240), Qt::NoButton, {}, Qt::NoScrollPhase,
                    false);
  QApplication::sendEvent(p.canvas, &wheel);
  EXPECT_NEAR(static_cast<double>(model.count()), 3000 / 1.5625, 2);
  p.window->findChild<QPushButton*>(QStringLiteral("ShowAllButton"))->click();
  EXPECT_EQ(model.count(), 3000);

  // A right drag over a tenth of the plot zooms into it.
  const QPoint from(p.canvas->width() / 2, p.canvas->height() / 2);
  const QPoint to = from + QPoint(model.plot_width() / 10, 0);
  QTest::mousePress(p.canvas, Qt::RightButton, {}, from);
  QTest::mouseMove(p.canvas, to);
  QTest::mouseRelease(p.canvas, Qt::RightButton, {}, to);
  EXPECT_NEAR(static_cast<double>(model.count()), 300, 10);

  // The overlay lists pick the pair.
  p.window->findChild<QComboBox*>(QStringLiteral("OverlayFirst"))->setCurrentIndex(2);
  p.window->findChild<QComboBox*>(QStringLiteral("OverlaySecond"))->setCurrentIndex(1);
  EXPECT_EQ(model.overlay(), (std::pair{1, 0}));
}

TEST(PreviewInstrument, TheExportTakesWhatIsSeen) {
  struct Case {
    const char* name;
    int scope;  // the list's row
    std::size_t rows;
  };
  const Case cases[] = {{"whole record", 0, 3000}, {"between the cursors", 1, 201}, {"the window shown", 2, 500}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Preview p;
    PreviewModel& model = p.window->model();
    model.ShowSamples(1000, 500);
    model.SetCursors(model.waveform().TimeOf(1100), model.waveform().TimeOf(1300));
    const fs::path out = p.dir / "out.csv";
    SetExportDialog([&](QWidget*, const fs::path&) { return ExportChoice{out, ExportFormat::Csv}; });
    p.window->findChild<QComboBox*>(QStringLiteral("ExportScope"))->setCurrentIndex(c.scope);
    p.window->findChild<QPushButton*>(QStringLiteral("ExportButton"))->click();
    std::ifstream in(out);
    std::size_t lines = 0;
    for (std::string line; std::getline(in, line);) ++lines;
    // One header line besides the rows.
    EXPECT_EQ(lines, c.rows + 1);
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      if (widget->objectName() == QStringLiteral("ExportMessage")) delete widget;
    }
  }
}

}  // namespace
}  // namespace memmerge::ui::qt::testing
