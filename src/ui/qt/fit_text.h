#pragma once

#include <QString>

class QWidget;
class QLabel;
class QCheckBox;

namespace memmerge::ui::qt {

/// The Gothic fonts that stand in for the window's own are wider in their kana and
/// half-width forms, so a caption that fills its box in the original would be cut off.
/// These narrow the widget's font just enough for its text to fit the box, leaving the
/// box where the layout puts it; a text that fits keeps the font as it is.
void FitLabelText(QLabel* label);
void FitCheckBoxText(QCheckBox* box);

/// The width a text has in a widget's box.
int LabelTextRoom(const QLabel* label);
int CheckBoxTextRoom(const QCheckBox* box);

}  // namespace memmerge::ui::qt
