/*
 * Draws one owner-drawn line of a directory list: a small folder, indented by the depth packed
 * into the line's item data, then the name, highlighted and focused in the system colours.
 * DrawDirectoryListItem decodes the item data, places the folder with DrawFolder, and draws the
 * text after it. DirectoryIconPixels gives the folder's size, so callers can size the lines to
 * match. Every size is given at 96 dpi and scaled to the window's dpi.
 */
#include "ui/win32/directory_list_item.h"

#include <algorithm>
#include <iterator>

namespace memmerge::ui::win32 {
namespace {

constexpr int kIconPixelsAt96 = 16;
constexpr int kIndentPixelsAt96 = 8;
constexpr int kGapPixelsAt96 = 4;

const COLORREF kFolderEdge = RGB(128, 96, 0);
const COLORREF kFolderBack = RGB(232, 184, 64);
const COLORREF kFolderFront = RGB(255, 220, 112);

// MulDiv rounds the scaled size, so 16 pixels at 144 dpi becomes 24.
int Scaled(int pixels, int dpi) { return MulDiv(pixels, dpi, 96); }

// A folder in a square of size pixels at (left, top): its tab, its back, and its front,
// tilted when the folder is open.
void DrawFolder(HDC dc, int left, int top, int size, bool open) {
  // The pen and brushes are made for each call and deleted at the end, after the dc's own objects
  // are selected back, so the dc leaves as it came.
  HPEN pen = ::CreatePen(PS_SOLID, 1, kFolderEdge);
  HBRUSH back = ::CreateSolidBrush(kFolderBack);
  HBRUSH front = ::CreateSolidBrush(kFolderFront);
  HGDIOBJ old_pen = ::SelectObject(dc, pen);
  HGDIOBJ old_brush = ::SelectObject(dc, back);
  // The unit is an eighth of the square, at least 1. For a 16-pixel square, unit is 2, right is
  // left + 15 and bottom is top + 12.
  const int unit = size / 8 > 0 ? size / 8 : 1;
  const int right = left + size - 1;
  const int bottom = top + size - 2 * unit;
  const POINT body[] = {{left, top + unit},
                        {left + 3 * unit, top + unit},
                        {left + 4 * unit, top + 2 * unit},
                        {right - unit, top + 2 * unit},
                        {right - unit, bottom},
                        {left, bottom}};
  ::Polygon(dc, body, static_cast<int>(std::size(body)));
  ::SelectObject(dc, front);
  if (open) {
    const POINT flap[] = {
        {left + 2 * unit, top + 4 * unit}, {right, top + 4 * unit}, {right - 2 * unit, bottom}, {left, bottom}};
    ::Polygon(dc, flap, static_cast<int>(std::size(flap)));
  } else {
    ::Rectangle(dc, left, top + 3 * unit, right, bottom + 1);
  }
  ::SelectObject(dc, old_brush);
  ::SelectObject(dc, old_pen);
  ::DeleteObject(front);
  ::DeleteObject(back);
  ::DeleteObject(pen);
}

}  // namespace

int DirectoryIconPixels(int dpi) { return Scaled(kIconPixelsAt96, dpi); }

void DrawDirectoryListItem(const DRAWITEMSTRUCT& draw, const std::wstring& name, HFONT font, int dpi) {
  HDC dc = draw.hDC;
  RECT line = draw.rcItem;
  // An itemID of -1 means the list has no lines; only the focus rectangle, if any, is drawn.
  if (draw.itemID == static_cast<UINT>(-1)) {
    if (draw.itemState & ODS_FOCUS) ::DrawFocusRect(dc, &line);
    return;
  }
  const bool selected = (draw.itemState & ODS_SELECTED) != 0;
  const bool enabled = (draw.itemState & ODS_DISABLED) == 0;
  ::FillRect(dc, &line, ::GetSysColorBrush(COLOR_WINDOW));

  // The item data as DirectoryItemData packs it: 5 gives depth 2 and an open folder.
  const int depth = static_cast<int>(draw.itemData >> 1);
  const bool open = (draw.itemData & 1) != 0;
  const int icon = DirectoryIconPixels(dpi);
  // At 96 dpi and depth 2, the folder starts at line.left + 2 + 16.
  const int icon_left = line.left + Scaled(2, dpi) + depth * Scaled(kIndentPixelsAt96, dpi);
  // The folder is centred vertically in the line.
  DrawFolder(dc, icon_left, line.top + (line.bottom - line.top - icon) / 2, icon, open);

  HGDIOBJ old_font = ::SelectObject(dc, font);
  RECT text = line;
  text.left = icon_left + icon + Scaled(kGapPixelsAt96, dpi);
  SIZE extent{};
  ::GetTextExtentPoint32W(dc, name.c_str(), static_cast<int>(name.size()), &extent);
  // Only the name is highlighted, as the classic list does.
  RECT mark = text;
  mark.left -= Scaled(1, dpi);
  // The highlight covers the name's extent plus 2 pixels, cut at the line's right edge, so a long
  // name's mark never passes the list.
  mark.right = std::min<LONG>(line.right, text.left + extent.cx + Scaled(2, dpi));
  if (selected) ::FillRect(dc, &mark, ::GetSysColorBrush(COLOR_HIGHLIGHT));
  ::SetBkMode(dc, TRANSPARENT);
  ::SetTextColor(dc, ::GetSysColor(!enabled ? COLOR_GRAYTEXT : selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
  ::DrawTextW(dc, name.c_str(), static_cast<int>(name.size()), &text,
              DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
  // The focus rectangle frames the name alone, matching the highlight.
  if (draw.itemState & ODS_FOCUS) ::DrawFocusRect(dc, &mark);
  ::SelectObject(dc, old_font);
}

}  // namespace memmerge::ui::win32
