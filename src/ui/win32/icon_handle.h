#pragma once

#include <windows.h>

namespace memmerge::ui::win32 {

/// The window's icon (WindowIcon) as the system's icon, made once; the caller may keep
/// it for the program's lifetime.
HICON WindowIconHandle();

}  // namespace memmerge::ui::win32
