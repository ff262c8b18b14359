#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

namespace memmerge::ui::win32 {

/// A line of a directory list as the classic directory list box draws it: indented by
/// its depth, an open folder for the directory and those above it, a closed one for
/// those below, then the name. The depth and the kind of folder travel in the line's
/// item data.
inline std::uintptr_t DirectoryItemData(int depth, bool open) {
  return static_cast<std::uintptr_t>(depth) << 1 | (open ? 1u : 0u);
}

/// The folder's size in pixels at a dpi.
int DirectoryIconPixels(int dpi);

void DrawDirectoryListItem(const DRAWITEMSTRUCT& draw, const std::wstring& name, HFONT font, int dpi);

}  // namespace memmerge::ui::win32
