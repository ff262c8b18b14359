/*
 * Shows a run's report in a small non-modal window that has its own class, registered once per
 * process. ShowRunReport reuses the report window this process already has over the same owner, or
 * creates one centred over the owner. It then replaces the text, brings the window forward and
 * selects all of it. ReportProc keeps a heap ReportWindow in the window's user data from WM_CREATE
 * to WM_NCDESTROY. In between, Place lays out the edit field and the button on every resize at the
 * window's dpi.
 */
#include "ui/win32/run_report_window.h"

#include <algorithm>

#include "base/message.h"
#include "ui/win32/icon_handle.h"
#include "ui/win32/wide_text.h"
#include "ui/win32/window_fonts.h"

namespace memmerge::ui::win32 {
namespace {

// Sizes in pixels at 96 dpi.
constexpr int kWidth = 720;
constexpr int kHeight = 320;
constexpr int kMargin = 8;
constexpr int kButtonWidth = 88;
constexpr int kButtonHeight = 26;

// Converts 96-dpi pixels to the given dpi; for example, 88 at 144 dpi gives 132.
int Scaled(int pixels, UINT dpi) { return MulDiv(pixels, static_cast<int>(dpi), 96); }

// The report's window and its font, which goes with it.
struct ReportWindow {
  HWND text = nullptr;
  HWND close = nullptr;
  HFONT font = nullptr;
};

void Place(HWND hwnd, const ReportWindow& window) {
  const UINT dpi = ::GetDpiForWindow(hwnd);
  RECT client{};
  ::GetClientRect(hwnd, &client);
  const int margin = Scaled(kMargin, dpi);
  const int button_width = Scaled(kButtonWidth, dpi);
  const int button_height = Scaled(kButtonHeight, dpi);
  ::MoveWindow(window.text, margin, margin, std::max<int>(0, client.right - 2 * margin),
               std::max<int>(0, client.bottom - 3 * margin - button_height), TRUE);
  ::MoveWindow(window.close, client.right - margin - button_width, client.bottom - margin - button_height, button_width,
               button_height, TRUE);
}

LRESULT CALLBACK ReportProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  // This is null for messages that come before WM_CREATE, which is why WM_SIZE checks it.
  auto* window = reinterpret_cast<ReportWindow*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  switch (message) {
    case WM_CREATE: {
      window = new ReportWindow;
      ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(window));
      const HINSTANCE instance = reinterpret_cast<CREATESTRUCTW*>(lparam)->hInstance;
      // Wrapped to the window, so that every reason shows; a copy keeps one line each.
      window->text = ::CreateWindowExW(
          WS_EX_CLIENTEDGE, L"EDIT", L"",
          WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL | ES_NOHIDESEL,
          0, 0, 0, 0, hwnd, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kRunReportTextId)), instance, nullptr);
      window->close =
          ::CreateWindowExW(0, L"BUTTON", L"OK", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 0, 0, 0,
                            hwnd, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kRunReportCloseId)), instance, nullptr);
      // The font may be null, and the children then keep their default font; it is deleted in
      // WM_NCDESTROY.
      window->font = MessageFont(static_cast<int>(::GetDpiForWindow(hwnd)));
      for (HWND child : {window->text, window->close}) {
        if (window->font) ::SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(window->font), FALSE);
      }
      Place(hwnd, *window);
      return 0;
    }
    case WM_SIZE:
      if (window) Place(hwnd, *window);
      return 0;
    case WM_COMMAND:
      // The edit field tells of its own changes here too: only the button closes.
      if ((LOWORD(wparam) == kRunReportCloseId && HIWORD(wparam) == BN_CLICKED) || LOWORD(wparam) == IDCANCEL) {
        ::DestroyWindow(hwnd);
      }
      return 0;
    // The user data is cleared before the delete, so any later message finds null rather than
    // freed memory.
    case WM_NCDESTROY:
      ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
      if (window && window->font) ::DeleteObject(window->font);
      delete window;
      break;
    default:
      break;
  }
  return ::DefWindowProcW(hwnd, message, wparam, lparam);
}

void RegisterReportClass(HINSTANCE instance) {
  // The static initialiser registers the class only on the first call; a failed registration is
  // not retried.
  static const bool registered = [instance] {
    WNDCLASSEXW window_class{};
    window_class.cbSize = sizeof(window_class);
    window_class.lpfnWndProc = &ReportProc;
    window_class.hInstance = instance;
    window_class.hIcon = WindowIconHandle(SM_CXICON);
    window_class.hIconSm = WindowIconHandle(SM_CXSMICON);
    window_class.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    window_class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    window_class.lpszClassName = kRunReportClass;
    return ::RegisterClassExW(&window_class) != 0;
  }();
  (void)registered;
}

// The report still open over owner, if any.
HWND OpenReport(HWND owner) {
  // Walks the top-level windows of the report class and keeps only one of this process with the
  // same owner, so each owner has at most one report.
  for (HWND found = ::FindWindowExW(nullptr, nullptr, kRunReportClass, nullptr); found;
       found = ::FindWindowExW(nullptr, found, kRunReportClass, nullptr)) {
    DWORD process = 0;
    ::GetWindowThreadProcessId(found, &process);
    if (process == ::GetCurrentProcessId() && ::GetWindow(found, GW_OWNER) == owner) return found;
  }
  return nullptr;
}

}  // namespace

HWND ShowRunReport(HWND owner, HINSTANCE instance, const RunReport& report) {
  RegisterReportClass(instance);
  HWND hwnd = OpenReport(owner);
  if (!hwnd) {
    // Without an owner, the size is taken at 96 dpi.
    const UINT dpi = owner ? ::GetDpiForWindow(owner) : USER_DEFAULT_SCREEN_DPI;
    RECT place{0, 0, Scaled(kWidth, dpi), Scaled(kHeight, dpi)};
    RECT over{};
    if (owner) ::GetWindowRect(owner, &over);
    // Over the middle of the window it reports for.
    const int left = (over.left + over.right - place.right) / 2;
    const int top = (over.top + over.bottom - place.bottom) / 2;
    hwnd =
        ::CreateWindowExW(WS_EX_DLGMODALFRAME, kRunReportClass, Wide(Japanese(Msg(MessageId::RunReportTitle))).c_str(),
                          WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME, std::max(0, left), std::max(0, top),
                          place.right, place.bottom, owner, nullptr, instance, nullptr);
    if (!hwnd) return nullptr;
  }
  // A reused window keeps its size and place; only its text is replaced.
  const HWND text = ::GetDlgItem(hwnd, kRunReportTextId);
  ::SetWindowTextW(text, Wide(report.JapaneseText("\r\n")).c_str());
  ::ShowWindow(hwnd, SW_SHOWNORMAL);
  ::SetForegroundWindow(hwnd);
  ::SetFocus(text);
  // All of it chosen: Ctrl+C copies the whole report at once.
  ::SendMessageW(text, EM_SETSEL, 0, -1);
  return hwnd;
}

}  // namespace memmerge::ui::win32
