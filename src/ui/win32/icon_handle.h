#pragma once

#include <windows.h>

namespace memmerge::ui::win32 {

/// The window's icon (WindowIcon) as the system's icon for the system metric's size
/// (SM_CXICON for the task switcher, SM_CXSMICON for the title bar): the smallest size
/// the programs carry that is not smaller than the system asks, else the largest, so
/// that the system only ever makes it smaller. Made once per size; the caller may keep
/// it for the program's lifetime.
HICON WindowIconHandle(int size_metric);

}  // namespace memmerge::ui::win32
