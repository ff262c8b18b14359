#include "ui/win32/label_border.h"

#include <commctrl.h>

namespace memmerge::ui::win32 {
namespace {

constexpr UINT_PTR kSubclassId = 1;

// The system draws a thin border in COLOR_WINDOWFRAME: dark grey on Windows 10 and 11,
// and the pale grey of wine's light theme, which all but disappears against a label's
// cyan. The value labels' box is the text's colour, as the window model draws it.
LRESULT CALLBACK BorderProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam, UINT_PTR, DWORD_PTR colour) {
  switch (message) {
    case WM_NCPAINT: {
      RECT window{};
      ::GetWindowRect(hwnd, &window);
      RECT frame{0, 0, window.right - window.left, window.bottom - window.top};
      HDC dc = ::GetWindowDC(hwnd);
      if (!dc) break;
      HBRUSH brush = ::CreateSolidBrush(static_cast<COLORREF>(colour));
      ::FrameRect(dc, &frame, brush);
      ::DeleteObject(brush);
      ::ReleaseDC(hwnd, dc);
      return 0;
    }
    case WM_NCDESTROY:
      ::RemoveWindowSubclass(hwnd, BorderProc, kSubclassId);
      break;
    default:
      break;
  }
  return ::DefSubclassProc(hwnd, message, wparam, lparam);
}

}  // namespace

void DrawBorderIn(HWND label, COLORREF colour) {
  ::SetWindowSubclass(label, BorderProc, kSubclassId, static_cast<DWORD_PTR>(colour));
  ::SetWindowPos(label, nullptr, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

}  // namespace memmerge::ui::win32
