#pragma once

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

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString caption_;
};

}  // namespace memmerge::ui::qt
