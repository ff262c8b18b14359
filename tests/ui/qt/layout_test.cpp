#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "ui/form01_layout.h"
#include "ui/qt/caption_frame.h"
#include "ui/qt/fit_text.h"
#include "window_test_support.h"

namespace memmerge::ui::qt::testing {
namespace {

QString ShownCaption(QWidget* widget) {
  if (auto* label = qobject_cast<QLabel*>(widget)) return label->text();
  if (auto* button = qobject_cast<QAbstractButton*>(widget)) return button->text();
  if (auto* edit = qobject_cast<QLineEdit*>(widget)) return edit->text();
  if (auto* frame = dynamic_cast<CaptionFrame*>(widget)) return frame->caption();
  return {};
}

QRect RectOf(const PixelRect& rect) { return QRect(rect.left, rect.top, rect.width, rect.height); }

TEST(WindowLayout, EveryControlStandsInItsPlaceWithItsCaptionFontAndColours) {
  WindowFixture f;
  f.Load();
  const double dpi = f.window.dpi();
  EXPECT_EQ(dpi, f.window.logicalDpiX());
  EXPECT_EQ(f.window.size(), QSize(TwipsToPixels(12930, dpi), TwipsToPixels(Form01WindowLayout().client_height, dpi)));

  for (const ControlLayout& row : Form01Layout()) {
    SCOPED_TRACE(row.display_name());
    QWidget* widget = f.Widget(row.name, row.index);
    ASSERT_NE(widget, nullptr);
    EXPECT_EQ(widget, f.window.ControlWidget(row.name, row.index));

    const QString container =
        row.container.empty() ? QStringLiteral("Form01") : Form01Window::ObjectName(row.container, row.container_index);
    EXPECT_EQ(widget->parentWidget()->objectName(), container);
    EXPECT_EQ(widget->geometry(), RectOf(PixelRectOf(row, dpi)));
    EXPECT_EQ(ShownCaption(widget).toStdString(), row.caption);
    EXPECT_EQ(widget->isVisibleTo(&f.window), row.visible);

    // Sizes as named; the family where installed, else a Japanese Gothic that holds
    // every character of the caption, so that none is drawn as a box.
    EXPECT_DOUBLE_EQ(widget->font().pointSizeF(), row.font.points);
    EXPECT_EQ(widget->font().bold(), row.font.bold);
    EXPECT_EQ(widget->font().italic(), row.font.italic);
    const QString family = QFontInfo(widget->font()).family();
    EXPECT_TRUE(family == QString::fromStdString(row.font.family) || family.contains("CJK JP") ||
                family.startsWith("IPA"))
        << family.toStdString();
    const QFontMetrics metrics(widget->font());
    for (const char32_t character : ShownCaption(widget).toUcs4()) {
      EXPECT_TRUE(metrics.inFontUcs4(character)) << "U+" << std::hex << static_cast<unsigned>(character);
    }

    if (row.kind == LayoutKind::Label || row.kind == LayoutKind::ValueLabel) {
      auto* label = static_cast<QLabel*>(widget);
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
    if (auto* check = qobject_cast<QCheckBox*>(widget); check && !check->text().isEmpty()) {
      EXPECT_LE(check->fontMetrics().horizontalAdvance(check->text()), CheckBoxTextRoom(check));
    }
  }
}

TEST(WindowLayout, ChannelPanelsListTheMasterAcrossAndTheSlaveDown) {
  WindowFixture f;
  f.Load();
  // In reading order (top to bottom, left to right) the master rows read 0, 1, 2, 3 ...
  // and the slave rows 0, 8, 1, 9 ...
  for (int s = 0; s < kSides; ++s) {
    SCOPED_TRACE(s);
    std::vector<std::pair<QPoint, int>> rows;
    for (int r = 0; r < kChannelRows; ++r) {
      QWidget* check = f.Widget("Check2", kChannelRows * s + r);
      ASSERT_NE(check, nullptr);
      rows.emplace_back(QPoint(check->x(), check->y()), r);
      // The caption, the range and the invert box of a row stand on one line.
      EXPECT_EQ(f.Widget("Label12", kChannelRows * s + r)->y(), check->y());
      EXPECT_EQ(f.Widget("Label14", kChannelRows * s + r)->y(), check->y());
    }
    std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) {
      return a.first.y() != b.first.y() ? a.first.y() < b.first.y() : a.first.x() < b.first.x();
    });
    std::vector<int> reading_order;
    for (const auto& row : rows) reading_order.push_back(row.second);
    const std::vector<int> master = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    const std::vector<int> slave = {0, 8, 1, 9, 2, 10, 3, 11, 4, 12, 5, 13, 6, 14, 7, 15};
    EXPECT_EQ(reading_order, s == 0 ? master : slave);
    // Both panels read ch1, ch2 across each line.
    EXPECT_EQ(f.Widget<QLabel>("Label12", kChannelRows * s + (s == 0 ? 1 : 8))->text(), "ch2");
  }
}

}  // namespace
}  // namespace memmerge::ui::qt::testing
