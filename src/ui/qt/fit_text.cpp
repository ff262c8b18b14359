#include "ui/qt/fit_text.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QLabel>
#include <QStyle>
#include <algorithm>

#include "ui/qt/caption_frame.h"

namespace memmerge::ui::qt {
namespace {

// Narrower than this and a caption is no longer read easily; it is cut off instead.
constexpr int kNarrowestStretch = 55;
// Smaller than this and a frame's caption is no longer read easily.
constexpr double kSmallestCaptionPoints = 6;
// Small enough steps that the caption fills its band.
constexpr double kCaptionPointStep = 0.25;

void FitText(QWidget* widget, const QString& text, int room) {
  QFont font = widget->font();
  font.setStretch(QFont::Unstretched);
  const int needed = QFontMetrics(font).horizontalAdvance(text);
  if (needed > room && room > 0) {
    // Rounded down, and once more narrower when rounding still left it too wide.
    int stretch = std::max(kNarrowestStretch, room * 100 / needed);
    font.setStretch(stretch);
    while (stretch > kNarrowestStretch && QFontMetrics(font).horizontalAdvance(text) > room) {
      font.setStretch(--stretch);
    }
  }
  if (font != widget->font()) widget->setFont(font);
}

}  // namespace

int LabelTextRoom(const QLabel* label) { return label->contentsRect().width() - 2 * std::max(0, label->indent()); }

int CheckBoxTextRoom(const QCheckBox* box) {
  const QStyle* style = box->style();
  return box->width() - style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, box) -
         style->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, box);
}

void FitLabelText(QLabel* label) { FitText(label, label->text(), LabelTextRoom(label)); }

void FitCheckBoxText(QCheckBox* box) { FitText(box, box->text(), CheckBoxTextRoom(box)); }

void FitFrameCaption(CaptionFrame* frame, int band) {
  const int room = band - kFrameCaptionAir;
  QFont font = frame->font();
  while (font.pointSizeF() - kCaptionPointStep >= kSmallestCaptionPoints &&
         CaptionFrame::CaptionHeight(font, frame->caption()) > room) {
    font.setPointSizeF(font.pointSizeF() - kCaptionPointStep);
  }
  if (font != frame->font()) frame->setFont(font);
}

}  // namespace memmerge::ui::qt
