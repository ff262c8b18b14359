#pragma once

#include <QFont>

#include "ui/form01_layout.h"

namespace memmerge::ui::qt {

/// The font a control names, or, where that family is not installed (the recorders'
/// Japanese Windows fonts on any other system), an installed Japanese Gothic of the
/// same pitch, so that no caption is drawn as boxes.
QFont WindowFont(const FontSpec& spec);

}  // namespace memmerge::ui::qt
