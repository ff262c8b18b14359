#include "ui/win32/waveform_window.h"

#include <algorithm>
#include <string>
#include <tuple>

#include "base/message.h"
#include "ui/view_actions.h"
#include "ui/waveform.h"
#include "ui/win32/export_action.h"
#include "ui/win32/icon_handle.h"
#include "ui/win32/waveform_painter.h"
#include "ui/win32/wide_text.h"

namespace memmerge::ui::win32 {
namespace {

constexpr int kPreferredWidth = 1200;
constexpr int kPreferredHeight = 800;
constexpr int kSmallestWidth = 400;
constexpr int kSmallestHeight = 300;
// The button row above the picture, in pixels at 96 dpi, as the Qt preview has it.
constexpr int kRowMarginX = 6;
constexpr int kRowMarginTop = 4;
constexpr int kButtonHeight = 26;
constexpr int kButtonMinWidth = 88;
constexpr int kButtonPadding = 24;

std::wstring PreviewCaption(const std::filesystem::path& path) { return Wide(ui::PreviewCaption(path)); }

// The recording and its painter, owned by the preview's window.
struct Preview {
  Preview(Waveform loaded, const std::filesystem::path& path)
      : waveform(std::move(loaded)), source(path), painter(waveform, path.filename().wstring()) {}
  ~Preview() {
    if (font) ::DeleteObject(font);
  }
  Preview(const Preview&) = delete;
  Preview& operator=(const Preview&) = delete;
  Waveform waveform;
  std::filesystem::path source;
  WaveformPainter painter;  // reads waveform
  HWND export_button = nullptr;
  HFONT font = nullptr;
  int dpi = USER_DEFAULT_SCREEN_DPI;
  ExportState export_state;
  bool close_after_export = false;
  bool gone = false;  // destroyed with its owner while the export ran
};

int Scaled(int pixels, int dpi) { return MulDiv(pixels, dpi, 96); }

// The system's message font at the window's dpi, asked for with the Japanese character
// set so that a system without the named font puts in a Japanese one.
HFONT MessageFont(int dpi) {
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof(metrics);
  if (!::SystemParametersInfoForDpi(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0, static_cast<UINT>(dpi))) {
    return nullptr;
  }
  metrics.lfMessageFont.lfCharSet = SHIFTJIS_CHARSET;
  return ::CreateFontIndirectW(&metrics.lfMessageFont);
}

int RowHeight(int dpi) { return Scaled(kRowMarginTop + kButtonHeight, dpi); }

// The button at the right end of the row, wide enough for its text.
void PlaceButton(HWND hwnd, const Preview& preview) {
  if (!preview.export_button) return;
  RECT client{};
  ::GetClientRect(hwnd, &client);
  int text_width = 0;
  if (HDC dc = ::GetDC(preview.export_button)) {
    HGDIOBJ old = ::SelectObject(dc, preview.font ? preview.font : ::GetStockObject(DEFAULT_GUI_FONT));
    const std::wstring text = WideLines(Japanese(Msg(MessageId::ExportButton)));
    SIZE size{};
    ::GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
    text_width = size.cx;
    ::SelectObject(dc, old);
    ::ReleaseDC(preview.export_button, dc);
  }
  const int width = std::max(Scaled(kButtonMinWidth, preview.dpi), text_width + Scaled(kButtonPadding, preview.dpi));
  ::MoveWindow(preview.export_button, client.right - Scaled(kRowMarginX, preview.dpi) - width,
               Scaled(kRowMarginTop, preview.dpi), width, Scaled(kButtonHeight, preview.dpi), TRUE);
}

void CreateExportButton(HWND hwnd, Preview& preview) {
  preview.dpi = static_cast<int>(::GetDpiForWindow(hwnd));
  preview.font = MessageFont(preview.dpi);
  const auto instance = reinterpret_cast<HINSTANCE>(::GetWindowLongPtrW(hwnd, GWLP_HINSTANCE));
  preview.export_button =
      ::CreateWindowExW(0, L"BUTTON", WideLines(Japanese(Msg(MessageId::ExportButton))).c_str(),
                        WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, 0, 0, 0, hwnd,
                        reinterpret_cast<HMENU>(static_cast<INT_PTR>(kExportButtonId)), instance, nullptr);
  if (preview.export_button && preview.font) {
    ::SendMessageW(preview.export_button, WM_SETFONT, reinterpret_cast<WPARAM>(preview.font), FALSE);
  }
  PlaceButton(hwnd, preview);
}

LRESULT CALLBACK PreviewProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* preview = reinterpret_cast<Preview*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  switch (message) {
    case WM_NCCREATE:
      ::SetWindowLongPtrW(hwnd, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(lparam)->lpCreateParams));
      break;
    case WM_CREATE:
      if (preview) CreateExportButton(hwnd, *preview);
      return 0;
    case WM_COMMAND:
      if (preview && LOWORD(wparam) == kExportButtonId && HIWORD(wparam) == BN_CLICKED) {
        ExportFromPreview(hwnd, preview->export_button, preview->source, preview->export_state);
        if (preview->gone) {
          delete preview;
        } else if (preview->close_after_export) {
          ::DestroyWindow(hwnd);
        }
        return 0;
      }
      break;
    case WM_CLOSE:
      // Not while the export reads the recording: it stops first, then the window goes.
      if (preview && preview->export_state.running) {
        preview->export_state.stop = true;
        preview->close_after_export = true;
        return 0;
      }
      break;
    case WM_ERASEBKGND:
      return 1;  // the row and the picture cover everything
    case WM_PAINT: {
      PAINTSTRUCT paint;
      HDC dc = ::BeginPaint(hwnd, &paint);
      RECT client{};
      ::GetClientRect(hwnd, &client);
      const int row = preview ? std::min<int>(RowHeight(preview->dpi), client.bottom) : 0;
      const RECT buttons{0, 0, client.right, row};
      ::FillRect(dc, &buttons, ::GetSysColorBrush(COLOR_BTNFACE));
      // Drawn off screen first, so that a resize does not flicker.
      const RECT picture{0, 0, client.right, client.bottom - row};
      HDC memory = ::CreateCompatibleDC(dc);
      HBITMAP bitmap =
          ::CreateCompatibleBitmap(dc, std::max<LONG>(1, picture.right), std::max<LONG>(1, picture.bottom));
      HGDIOBJ old = ::SelectObject(memory, bitmap);
      if (preview) preview->painter.Paint(memory, picture);
      ::BitBlt(dc, 0, row, picture.right, picture.bottom, memory, 0, 0, SRCCOPY);
      ::SelectObject(memory, old);
      ::DeleteObject(bitmap);
      ::DeleteDC(memory);
      ::EndPaint(hwnd, &paint);
      return 0;
    }
    case WM_SIZE:
      if (preview) PlaceButton(hwnd, *preview);
      ::InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    case WM_GETMINMAXINFO: {
      auto* limits = reinterpret_cast<MINMAXINFO*>(lparam);
      const UINT dpi = ::GetDpiForWindow(hwnd);
      limits->ptMinTrackSize = {MulDiv(kSmallestWidth, static_cast<int>(dpi), 96),
                                MulDiv(kSmallestHeight, static_cast<int>(dpi), 96)};
      return 0;
    }
    case WM_NCDESTROY:
      ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
      if (preview && preview->export_state.running) {
        // The export below on the stack still reads it: it stops, then deletes it.
        preview->export_state.stop = true;
        preview->gone = true;
      } else {
        delete preview;
      }
      break;
    default:
      break;
  }
  return ::DefWindowProcW(hwnd, message, wparam, lparam);
}

void RegisterPreviewClass(HINSTANCE instance) {
  static const bool registered = [instance] {
    WNDCLASSEXW window_class{};
    window_class.cbSize = sizeof(window_class);
    window_class.style = CS_HREDRAW | CS_VREDRAW;
    window_class.lpfnWndProc = &PreviewProc;
    window_class.hInstance = instance;
    window_class.hIcon = WindowIconHandle(SM_CXICON);
    window_class.hIconSm = WindowIconHandle(SM_CXSMICON);
    window_class.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    window_class.lpszClassName = kWaveformWindowClass;
    return ::RegisterClassExW(&window_class) != 0;
  }();
  (void)registered;
}

}  // namespace

void OpenWaveformPreview(const std::filesystem::path& path, HWND owner, HINSTANCE instance, const RECT* over) {
  HCURSOR before = ::SetCursor(::LoadCursorW(nullptr, IDC_WAIT));
  Result<Waveform> waveform = LoadWaveform(path);
  ::SetCursor(before);
  if (!waveform) {
    // Not tied to the window, so that the window stays usable while it is open.
    const std::wstring text = WideLines(Japanese(Msg(MessageId::CannotShowWaveform, waveform.error().message)));
    ::MessageBoxW(nullptr, text.c_str(), PreviewCaption(path).c_str(), MB_OK | MB_ICONWARNING | MB_SETFOREGROUND);
    return;
  }
  RegisterPreviewClass(instance);
  // The window deletes it when it goes.
  auto* preview = new Preview(std::move(*waveform), path);
  // At most nine tenths of the work area of the monitor the window stands on.
  MONITORINFO monitor{};
  monitor.cbSize = sizeof(monitor);
  ::GetMonitorInfoW(::MonitorFromWindow(owner, MONITOR_DEFAULTTONEAREST), &monitor);
  const UINT dpi = owner ? ::GetDpiForWindow(owner) : USER_DEFAULT_SCREEN_DPI;
  const int work_width = monitor.rcWork.right - monitor.rcWork.left;
  const int work_height = monitor.rcWork.bottom - monitor.rcWork.top;
  const int width = std::min(MulDiv(kPreferredWidth, static_cast<int>(dpi), 96), work_width * 9 / 10);
  const int height = std::min(MulDiv(kPreferredHeight, static_cast<int>(dpi), 96), work_height * 9 / 10);
  int left = CW_USEDEFAULT;
  int top = CW_USEDEFAULT;
  if (over) {
    const RECT& work = monitor.rcWork;
    std::tie(left, top) =
        PreviewTopLeft({static_cast<int>(over->left), static_cast<int>(over->top),
                        static_cast<int>(over->right - over->left), static_cast<int>(over->bottom - over->top)},
                       width, height, {work.left, work.top, work_width, work_height});
  }
  HWND hwnd =
      ::CreateWindowExW(0, kWaveformWindowClass, PreviewCaption(path).c_str(), WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN,
                        left, top, width, height, owner, nullptr, instance, preview);
  if (!hwnd) return;
  ::ShowWindow(hwnd, SW_SHOWNORMAL);
  ::SetForegroundWindow(hwnd);
}

}  // namespace memmerge::ui::win32
