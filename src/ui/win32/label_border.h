#pragma once

#include <windows.h>

namespace memmerge::ui::win32 {

/// Draws the thin border (WS_BORDER) of a label in the given colour, as a single line
/// around its client area, instead of the system's frame colour (COLOR_WINDOWFRAME).
/// The system keeps sizing the border; only its colour changes.
void DrawBorderIn(HWND label, COLORREF colour);

}  // namespace memmerge::ui::win32
