/*
 * Paints a frame whose etched rectangle starts halfway down the caption's glyphs, then blanks a
 * band behind the caption and draws the text over it. CaptionHeight, CaptionRect and paintEvent
 * all measure with tight glyph bounds, so the caption that is painted and the rectangle reported
 * to the controls agree.
 */
#include "ui/qt/caption_frame.h"

#include <QPainter>
#include <utility>

namespace memmerge::ui::qt {
namespace {

constexpr int kCaptionLeft = 8;
constexpr int kCaptionGap = 2;

}  // namespace

CaptionFrame::CaptionFrame(QString caption, QWidget* parent) : QWidget(parent), caption_(std::move(caption)) {}

int CaptionFrame::CaptionHeight(const QFont& font, const QString& caption) {
  return caption.isEmpty() ? 0 : QFontMetrics(font).tightBoundingRect(caption).height();
}

QRect CaptionFrame::CaptionRect() const {
  if (caption_.isEmpty()) return {};
  const QFontMetrics metrics(font());
  return QRect(kCaptionLeft - kCaptionGap, 0, metrics.horizontalAdvance(caption_) + 2 * kCaptionGap,
               metrics.tightBoundingRect(caption_).height() + 1);
}

void CaptionFrame::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QFontMetrics metrics(font());
  // Glyph extent rather than line height: the Gothic fonts that stand in here have far
  // taller lines than their glyphs.
  const QRect glyphs = metrics.tightBoundingRect(caption_);
  // tightBoundingRect is relative to the baseline, so its top is negative; drawing at -top puts
  // the top of the glyphs at y 0.
  const int baseline = caption_.isEmpty() ? 0 : -glyphs.top();
  const int line = caption_.isEmpty() ? 0 : glyphs.height() / 2;

  // Width and height less 2 leave room for the light copy shifted one pixel right and down, which
  // gives the etched look.
  const QRect box(0, line, width() - 2, height() - line - 2);
  painter.setPen(palette().color(QPalette::Mid));
  painter.drawRect(box);
  painter.setPen(palette().color(QPalette::Light));
  painter.drawRect(box.translated(1, 1));

  if (caption_.isEmpty()) return;
  // The window colour covers both lines of the box behind the caption.
  painter.fillRect(CaptionRect(), palette().color(QPalette::Window));
  painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
  painter.drawText(kCaptionLeft, baseline, caption_);
}

}  // namespace memmerge::ui::qt
