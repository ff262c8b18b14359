#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

#include "cli/demo_recordings.h"
#include "ui/form01_layout.h"
#include "ui/qt/caption_frame.h"
#include "ui/qt/fit_text.h"
#include "ui/window_icon.h"
#include "window_test_support.h"

namespace memmerge::ui::qt::testing {
namespace {

QRect RectOf(const PixelRect& rect) { return QRect(rect.left, rect.top, rect.width, rect.height); }

// What a widget shows as its caption or text.
QString ShownCaption(QWidget*) { return {}; }
QString ShownCaption(QLabel* label) { return label->text(); }
QString ShownCaption(QAbstractButton* button) { return button->text(); }
QString ShownCaption(QLineEdit* edit) { return edit->text(); }
QString ShownCaption(CaptionFrame* frame) { return frame->caption(); }

// The caption a row gives at start; the output prefix starts at the model's text.
std::string StartCaption(const Control&, const ControlLayout& row) { return std::string(row.caption); }
std::string StartCaption(const TextBox& box, const ControlLayout&) { return box.text(); }
// A combo box's choice is its own check, with its entries.
std::string StartCaption(const ComboBox&, const ControlLayout&) { return {}; }

void ExpectLabelDrawnAsTheRowSays(QWidget*, const ControlLayout&) {}
void ExpectLabelDrawnAsTheRowSays(QLabel* label, const ControlLayout& row) {
  EXPECT_EQ(label->frameShape(), row.border ? QFrame::Box : QFrame::NoFrame);
  EXPECT_EQ(label->autoFillBackground(), row.back_colour.has_value());
  if (row.back_colour) {
    const Rgb& back = *row.back_colour;
    EXPECT_EQ(label->palette().color(QPalette::Window), QColor(back.red, back.green, back.blue));
  }
  if (row.fore_colour) {
    const Rgb& fore = *row.fore_colour;
    EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(fore.red, fore.green, fore.blue));
  }
  // A caption is never cut off: it fits its box, narrowed if need be.
  EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), LabelTextRoom(label));
}

TEST(WindowLayout, EveryControlStandsInItsPlaceWithItsCaptionFontAndColours) {
  WindowFixture f;
  f.Load();
  const double dpi = f.window.dpi();
  EXPECT_EQ(dpi, f.window.logicalDpiX());
  EXPECT_EQ(f.window.size(), QSize(TwipsToPixels(12930, dpi), TwipsToPixels(Form01WindowLayout().client_height, dpi)));

  int visited = 0;
  f.form.VisitControls([&](const auto& control, const ControlLayout& row) {
    SCOPED_TRACE(row.display_name());
    ++visited;
    auto* widget = f.Widget(control);
    ASSERT_NE(widget, nullptr);

    QWidget* container = row.container ? f.Widget(f.form.control(*row.container)) : &f.window;
    EXPECT_EQ(widget->parentWidget(), container);
    EXPECT_EQ(widget->geometry(), RectOf(PixelRectOf(row, dpi)));
    EXPECT_EQ(ShownCaption(widget).toStdString(), StartCaption(control, row));
    EXPECT_EQ(widget->isVisibleTo(&f.window), row.visible);

    // Sizes as named, but for a frame's caption made to fit its band; the family where
    // installed, else a Japanese Gothic that holds every character of the caption, so
    // that none is drawn as a box.
    if (row.kind() != ControlKind::Frame) {
      EXPECT_DOUBLE_EQ(widget->font().pointSizeF(), row.font.points);
    }
    EXPECT_EQ(widget->font().bold(), row.font.bold);
    EXPECT_EQ(widget->font().italic(), row.font.italic);
    const QString family = QFontInfo(widget->font()).family();
    EXPECT_TRUE(family == QString::fromUtf8(row.font.family.data(), static_cast<qsizetype>(row.font.family.size())) ||
                family.contains("CJK JP") || family.startsWith("IPA"))
        << family.toStdString();
    const QFontMetrics metrics(widget->font());
    for (const char32_t character : ShownCaption(widget).toUcs4()) {
      EXPECT_TRUE(metrics.inFontUcs4(character)) << "U+" << std::hex << static_cast<unsigned>(character);
    }

    ExpectLabelDrawnAsTheRowSays(widget, row);
    if constexpr (std::is_same_v<std::remove_cvref_t<decltype(control)>, ComboBox>) {
      EXPECT_EQ(widget->currentText().toStdString(), row.caption);
      ASSERT_EQ(widget->count(), static_cast<int>(row.entries.size()));
      for (int i = 0; i < widget->count(); ++i) {
        EXPECT_EQ(widget->itemText(i).toStdString(), row.entries[static_cast<std::size_t>(i)]);
        for (const char32_t character : widget->itemText(i).toUcs4()) EXPECT_TRUE(metrics.inFontUcs4(character));
      }
    }
    if constexpr (std::is_same_v<std::remove_cvref_t<decltype(control)>, CheckBox>) {
      if (!widget->text().isEmpty()) {
        EXPECT_LE(widget->fontMetrics().horizontalAdvance(widget->text()), CheckBoxTextRoom(widget));
      }
    }
  });
  EXPECT_EQ(visited, static_cast<int>(Form01Layout().size()));
}

TEST(WindowLayout, LaterRowsOfTheTableLieAboveEarlierOnes) {
  WindowFixture f;
  // Qt stacks the children of a widget in the order of its child list, the last on top.
  std::map<QWidget*, std::vector<QWidget*>> by_container;
  f.form.VisitControls([&](const auto& control, const ControlLayout&) {
    QWidget* widget = f.Widget(control);
    by_container[widget->parentWidget()].push_back(widget);
  });
  for (const auto& [container, in_table_order] : by_container) {
    std::vector<QWidget*> stacked;
    for (QObject* child : container->children()) {
      if (auto* widget = qobject_cast<QWidget*>(child);
          widget && std::find(in_table_order.begin(), in_table_order.end(), widget) != in_table_order.end()) {
        stacked.push_back(widget);
      }
    }
    EXPECT_EQ(stacked, in_table_order);
  }
  // The progress of a catalogue build covers the summary under it.
  QWidget* progress = f.Widget(f.form.Label41(0));
  QWidget* count = f.Widget(f.form.Label36(0));
  const auto& siblings = progress->parentWidget()->children();
  EXPECT_GT(siblings.indexOf(progress), siblings.indexOf(count));
  EXPECT_TRUE(progress->geometry().intersects(count->geometry()));
}

TEST(WindowLayout, FrameCaptionsLeaveAirAboveTheControlsTheyHold) {
  WindowFixture f;
  f.Load();
  const double dpi = f.window.dpi();
  for (int s = 0; s < kSides; ++s) {
    for (const Frame* model : {&f.form.Frame13(s), &f.form.Frame19(s), &f.form.Frame18(s)}) {
      SCOPED_TRACE(model->display_name());
      const ControlLayout& row = *FindLayout(model->id());
      CaptionFrame* frame = f.Widget(*model);
      // The highest control the frame holds stands where the caption's band ends.
      int highest = frame->height();
      for (QObject* child : frame->children()) {
        if (auto* widget = qobject_cast<QWidget*>(child)) highest = std::min(highest, widget->y());
      }
      EXPECT_EQ(highest, TwipsToPixels(CaptionBand(row), dpi));
      if (CaptionFontExceedsBand(row)) {
        // The directory panels' captions: made smaller until they leave air.
        EXPECT_LE(frame->CaptionHeight() + kFrameCaptionAir, highest);
        EXPECT_LT(frame->font().pointSizeF(), row.font.points);
        EXPECT_EQ(frame->font().bold(), row.font.bold);
        // No smaller than that: a step larger would run into the band's air.
        QFont larger = frame->font();
        larger.setPointSizeF(larger.pointSizeF() + 0.25);
        EXPECT_GT(CaptionFrame::CaptionHeight(larger, frame->caption()) + kFrameCaptionAir, highest);
      } else {
        EXPECT_DOUBLE_EQ(frame->font().pointSizeF(), row.font.points);
      }
    }
  }
}

// With recordings chosen on both sides, so that the labels whose width follows their
// text have grown: no two shown widgets of one container overlap, and no frame's
// caption touches a widget the frame holds. The window's tests run at 96 dpi and again
// at 144 (window_tests_144dpi).
TEST(WindowLayout, NothingShownOverlapsAnotherOrAFramesCaption) {
  WindowFixture f([](const std::filesystem::path& dir) { EXPECT_TRUE(cli::WriteDemoRecordings(dir)); });
  f.Load();
  for (int s = 0; s < kSides; ++s) {
    f.form.Dir1(s).SetPath(f.dir / (s == 0 ? "master" : "slave"));
    f.form.File1(s).Click("WAVE0001.MEM");
  }
  QApplication::processEvents();
  ASSERT_FALSE(f.Widget(f.form.Label36(0))->text().isEmpty());
  ASSERT_EQ(f.Widget(f.form.Label15(4))->text(), "12/10/06(土)");

  std::map<QWidget*, std::vector<std::pair<QWidget*, std::string>>> shown;
  f.form.VisitControls([&](const auto& control, const ControlLayout& row) {
    QWidget* widget = f.Widget(control);
    if (widget->isVisibleTo(&f.window)) shown[widget->parentWidget()].push_back({widget, row.display_name()});
  });
  for (const auto& [container, widgets] : shown) {
    for (std::size_t i = 0; i < widgets.size(); ++i) {
      for (std::size_t j = i + 1; j < widgets.size(); ++j) {
        EXPECT_FALSE(widgets[i].first->geometry().intersects(widgets[j].first->geometry()))
            << widgets[i].second << " and " << widgets[j].second;
      }
    }
    auto* frame = dynamic_cast<CaptionFrame*>(container);
    if (!frame) continue;
    const QRect caption = frame->CaptionRect();
    ASSERT_FALSE(caption.isEmpty()) << frame->caption().toStdString();
    for (const auto& [widget, name] : widgets) {
      EXPECT_FALSE(caption.intersects(widget->geometry())) << frame->caption().toStdString() << " and " << name;
    }
  }
}

TEST(WindowLayout, TheWindowShowsItsIconInEverySizeItCarries) {
  WindowFixture f;
  const QIcon icon = f.window.windowIcon();
  ASSERT_FALSE(icon.isNull());
  const IconImage& expected = WindowIcon();
  for (int size : IconImage::kSizes) {
    SCOPED_TRACE(std::to_string(size) + " x " + std::to_string(size));
    EXPECT_TRUE(icon.availableSizes().contains(QSize(size, size)));
    const QImage image = icon.pixmap(QSize(size, size), 1.0).toImage();
    ASSERT_EQ(image.size(), QSize(size, size));
    std::set<std::uint8_t> colours;
    for (int y = 0; y < size; ++y) {
      for (int x = 0; x < size; ++x) {
        SCOPED_TRACE(std::to_string(x) + ", " + std::to_string(y));
        const int px = x * IconImage::kSize / size, py = y * IconImage::kSize / size;
        ASSERT_LT(expected.IndexAt(px, py), expected.palette.size());
        colours.insert(expected.IndexAt(px, py));
        const Rgb rgb = expected.ColourAt(px, py);
        ASSERT_EQ(image.pixelColor(x, y), QColor(rgb.red, rgb.green, rgb.blue));
      }
    }
    EXPECT_GE(colours.size(), 4u);  // a picture, not a blank
  }
}

}  // namespace
}  // namespace memmerge::ui::qt::testing
