#pragma once

#include <QFont>
#include <QRect>
#include <QString>
#include <QWidget>

namespace memmerge::ui::qt {

/// A frame as the recorders' home platform draws it: an etched rectangle whose top edge
/// runs through the middle of the caption, the caption's glyphs starting at the top of
/// the frame. Unlike a group box it adds no margin above the caption, so that the
/// controls placed just below the caption stay clear of it.
class CaptionFrame final : public QWidget {
 public:
  CaptionFrame(QString caption, QWidget* parent);

  const QString& caption() const { return caption_; }

  /// How far down from the frame's top the caption's glyphs reach in a font: the glyphs'
  /// own extent rather than the font's line height.
  static int CaptionHeight(const QFont& font, const QString& caption);
  /// The same for the frame's own font.
  int CaptionHeight() const { return CaptionHeight(font(), caption_); }
  /// Where the caption is painted, its ground included, in the frame's coordinates;
  /// empty for a frame without a caption. The controls the frame holds stay clear of it.
  QRect CaptionRect() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString caption_;
};

}  // namespace memmerge::ui::qt
