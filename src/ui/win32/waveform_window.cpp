#include "ui/win32/waveform_window.h"

#include <algorithm>
#include <string>

#include "memfile/message.h"
#include "ui/waveform.h"
#include "ui/win32/icon_handle.h"
#include "ui/win32/waveform_painter.h"
#include "ui/win32/wide_text.h"

namespace memmerge::ui::win32 {
namespace {

constexpr int kPreferredWidth = 1200;
constexpr int kPreferredHeight = 800;
constexpr int kSmallestWidth = 400;
constexpr int kSmallestHeight = 300;

std::wstring PreviewCaption(const std::filesystem::path& path) { return L"波形表示 - " + path.filename().wstring(); }

// The recording and its painter, owned by the preview's window.
struct Preview {
  Preview(Waveform loaded, const std::filesystem::path& path)
      : waveform(std::move(loaded)), painter(waveform, path.filename().wstring()) {}
  Waveform waveform;
  WaveformPainter painter;  // reads waveform
};

LRESULT CALLBACK PreviewProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* preview = reinterpret_cast<Preview*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  switch (message) {
    case WM_NCCREATE:
      ::SetWindowLongPtrW(hwnd, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(lparam)->lpCreateParams));
      break;
    case WM_ERASEBKGND:
      return 1;  // the picture covers everything
    case WM_PAINT: {
      PAINTSTRUCT paint;
      HDC dc = ::BeginPaint(hwnd, &paint);
      RECT client{};
      ::GetClientRect(hwnd, &client);
      // Drawn off screen first, so that a resize does not flicker.
      HDC memory = ::CreateCompatibleDC(dc);
      HBITMAP bitmap = ::CreateCompatibleBitmap(dc, std::max<LONG>(1, client.right), std::max<LONG>(1, client.bottom));
      HGDIOBJ old = ::SelectObject(memory, bitmap);
      if (preview) preview->painter.Paint(memory, client);
      ::BitBlt(dc, 0, 0, client.right, client.bottom, memory, 0, 0, SRCCOPY);
      ::SelectObject(memory, old);
      ::DeleteObject(bitmap);
      ::DeleteDC(memory);
      ::EndPaint(hwnd, &paint);
      return 0;
    }
    case WM_SIZE:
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
      delete preview;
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
    window_class.hIcon = WindowIconHandle();
    window_class.hIconSm = WindowIconHandle();
    window_class.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    window_class.lpszClassName = kWaveformWindowClass;
    return ::RegisterClassExW(&window_class) != 0;
  }();
  (void)registered;
}

}  // namespace

void OpenWaveformPreview(const std::filesystem::path& path, HWND owner, HINSTANCE instance) {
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
  HWND hwnd = ::CreateWindowExW(0, kWaveformWindowClass, PreviewCaption(path).c_str(), WS_OVERLAPPEDWINDOW,
                                CW_USEDEFAULT, CW_USEDEFAULT, width, height, owner, nullptr, instance, preview);
  if (!hwnd) return;
  ::ShowWindow(hwnd, SW_SHOWNORMAL);
  ::SetForegroundWindow(hwnd);
}

}  // namespace memmerge::ui::win32
