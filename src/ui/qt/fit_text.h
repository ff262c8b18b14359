#pragma once

#include <QString>

class QWidget;
class QLabel;
class QCheckBox;

namespace memmerge::ui::qt {

class CaptionFrame;

/// The Gothic fonts that stand in for the window's own are wider in their kana and
/// half-width forms, so a caption that fills its box in the original would be cut off.
/// These narrow the widget's font just enough for its text to fit the box, leaving the
/// box where the layout puts it; a text that fits keeps the font as it is.
void FitLabelText(QLabel* label);
void FitCheckBoxText(QCheckBox* box);

/// The stand-in fonts are also taller: a frame's caption is made smaller, keeping its
/// family, until its glyphs leave kFrameCaptionAir pixels free above the highest
/// control in the frame, band pixels below the frame's top. A caption that fits keeps
/// the font as it is.
void FitFrameCaption(CaptionFrame* frame, int band);
inline constexpr int kFrameCaptionAir = 1;

/// The width a text has in a widget's box.
int LabelTextRoom(const QLabel* label);
int CheckBoxTextRoom(const QCheckBox* box);

}  // namespace memmerge::ui::qt
