#include "ui/win32/label_border.h"

#include <commctrl.h>

namespace memmerge::ui::win32 {
namespace {

constexpr UINT_PTR kSubclassId = 1;

// The system draws a thin border in COLOR_WINDOWFRAME: dark grey on Windows 10 and 11,
// and the pale grey of wine's light theme, which all but disappears against a label's
// cyan. The value labels' box is the text's colour, as the window model draws it.
//
// Inside the border the text keeps a little air on its left and right, as the Qt view's
// indent does: a static control draws its text flush against its client area, so the
// client area is made narrower and the air painted in the label's ground.
int AirPixels(HWND hwnd) { return ::MulDiv(2, static_cast<int>(::GetDpiForWindow(hwnd)), 96); }

LRESULT CALLBACK BorderProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam, UINT_PTR, DWORD_PTR colour) {
  switch (message) {
    case WM_NCCALCSIZE: {
      const LRESULT result = ::DefSubclassProc(hwnd, message, wparam, lparam);
      RECT* client = wparam ? &reinterpret_cast<NCCALCSIZE_PARAMS*>(lparam)->rgrc[0] : reinterpret_cast<RECT*>(lparam);
      const int air = AirPixels(hwnd);
      if (client->right - client->left > 2 * air) {
        client->left += air;
        client->right -= air;
      }
      return result;
    }
    case WM_NCPAINT: {
      RECT window{};
      ::GetWindowRect(hwnd, &window);
      RECT frame{0, 0, window.right - window.left, window.bottom - window.top};
      HDC dc = ::GetWindowDC(hwnd);
      if (!dc) break;
      // The air between border and text in the ground the label's parent gives it.
      RECT client{};
      ::GetClientRect(hwnd, &client);
      ::MapWindowPoints(hwnd, nullptr, reinterpret_cast<POINT*>(&client), 2);
      ::OffsetRect(&client, -window.left, -window.top);
      auto* ground = reinterpret_cast<HBRUSH>(::SendMessageW(
          ::GetParent(hwnd), WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(hwnd)));
      if (ground) {
        const RECT left{1, 1, client.left, frame.bottom - 1};
        const RECT right{client.right, 1, frame.right - 1, frame.bottom - 1};
        ::FillRect(dc, &left, ground);
        ::FillRect(dc, &right, ground);
      }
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
