/*
 * Opens a top-level window that previews one recording, with a row of view and export controls
 * above a picture drawn by WaveformPainter. OpenWaveformPreview loads the file, allocates a
 * Preview and passes it as the creation parameter. PreviewProc keeps it in the window's user data
 * from WM_NCCREATE, builds the row at WM_CREATE and deletes it at WM_NCDESTROY, or later when an
 * export still runs. Mouse, wheel, key and control input goes to the PreviewModel, and Changed
 * then refreshes the readout text and invalidates the picture. The picture is painted off screen
 * and copied below the row, so the painter's plot rectangle is offset by the row's height to turn
 * mouse points into model columns.
 */
#include "ui/win32/waveform_window.h"

#include <commctrl.h>
#include <windowsx.h>

#include <algorithm>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "base/message.h"
#include "ui/preview_model.h"
#include "ui/view_actions.h"
#include "ui/waveform.h"
#include "ui/win32/export_action.h"
#include "ui/win32/icon_handle.h"
#include "ui/win32/waveform_painter.h"
#include "ui/win32/wide_text.h"
#include "ui/win32/window_fonts.h"

namespace memmerge::ui::win32 {
namespace {

// Preferred size at 96 dpi; OpenWaveformPreview scales it by the owner's dpi and clips it to nine
// tenths of the work area.
constexpr int kPreferredWidth = 1200;
constexpr int kPreferredHeight = 800;
// Smallest track size at 96 dpi; WM_GETMINMAXINFO may raise the width further so that the row
// fits.
constexpr int kSmallestWidth = 400;
constexpr int kSmallestHeight = 300;
// The button row above the picture, in pixels at 96 dpi, as the Qt preview has it.
constexpr int kRowMarginX = 6;
constexpr int kRowMarginTop = 4;
constexpr int kButtonHeight = 26;
constexpr int kButtonMinWidth = 88;
constexpr int kButtonPadding = 24;
// The tip over the picture: its tool's id and its width, at 96 dpi.
constexpr UINT_PTR kHintId = 1;
// Given to TTM_SETMAXTIPWIDTH, so longer hint text wraps onto several lines.
constexpr int kHintWidth = 480;

std::wstring PreviewCaption(const std::filesystem::path& path) { return Wide(ui::PreviewCaption(path)); }

// The recording, its model and painter, owned by the preview's window.
struct Preview {
  // The members are built in declaration order: model takes waveform and painter takes model, so
  // waveform must stay declared before model and model before painter.
  Preview(Waveform loaded, const std::filesystem::path& path)
      : waveform(std::move(loaded)), source(path), model(waveform), painter(model, path.filename().wstring()) {}
  // The font comes from MessageFont in CreateRow and belongs to this object.
  ~Preview() {
    if (font) ::DeleteObject(font);
  }
  // Not copyable: model and painter refer to members of this very object, and a copy would delete
  // the font twice.
  Preview(const Preview&) = delete;
  Preview& operator=(const Preview&) = delete;
  Waveform waveform;
  std::filesystem::path source;
  PreviewModel model;       // reads waveform
  WaveformPainter painter;  // reads model
  HWND export_button = nullptr;
  // The scope list's items follow ExportScope's order, so its selected index is cast straight to
  // ExportScope.
  HWND export_scope = nullptr;  // ExportScope's order
  // Each list has "none" at index 0 and channel i at index i + 1.
  HWND overlay[2] = {nullptr, nullptr};
  HWND readout = nullptr;
  HWND hint = nullptr;         // the tip over the picture that tells the mouse and the keys
  std::vector<HWND> left_row;  // from the left: the buttons, the scale, the overlay
  HFONT font = nullptr;
  int dpi = USER_DEFAULT_SCREEN_DPI;
  bool pressed = false;  // a press on the plot, until its release
  // Column of the last press or move; used to end the gesture when the capture is taken away.
  double last_column = 0;
  ExportState export_state;
  bool close_after_export = false;
  bool gone = false;  // destroyed with its owner while the export ran
};

// Rounds to the nearest pixel, e.g. 26 at 144 dpi gives 39.
int Scaled(int pixels, int dpi) { return MulDiv(pixels, dpi, 96); }

// Height of the band above the picture: the top margin plus a button, e.g. 30 px at 96 dpi and 45
// at 144 dpi.
int RowHeight(int dpi) { return Scaled(kRowMarginTop + kButtonHeight, dpi); }

std::wstring TextOfWindow(HWND hwnd) {
  // Room for the terminator, then cut to the count actually copied, which may be less than the
  // length reported.
  std::wstring text(static_cast<std::size_t>(::GetWindowTextLengthW(hwnd)) + 1, L'\0');
  text.resize(static_cast<std::size_t>(::GetWindowTextW(hwnd, text.data(), static_cast<int>(text.size()))));
  return text;
}

int TextWidth(HWND control, HFONT font, const std::wstring& text) {
  int width = 0;
  if (HDC dc = ::GetDC(control)) {
    // Measured in the row's font, or the default GUI font when none was made; the old object is
    // put back before the DC is released.
    HGDIOBJ old = ::SelectObject(dc, font ? font : ::GetStockObject(DEFAULT_GUI_FONT));
    SIZE size{};
    ::GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
    width = size.cx;
    ::SelectObject(dc, old);
    ::ReleaseDC(control, dc);
  }
  // Zero when no DC could be had.
  return width;
}

// How wide a control of the row is: its text (a list's widest item) and its frame.
int ControlWidth(HWND control, const Preview& preview) {
  // The window class decides which width rule applies.
  wchar_t name[32] = {};
  ::GetClassNameW(control, name, 32);
  const std::wstring kind = name;
  int text = 0;
  int padding = kButtonPadding;
  // A list is as wide as its widest item, so any selection fits.
  if (kind == L"ComboBox") {
    const auto count = ::SendMessageW(control, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
      std::wstring item(static_cast<std::size_t>(::SendMessageW(control, CB_GETLBTEXTLEN, i, 0)) + 1, L'\0');
      item.resize(
          static_cast<std::size_t>(::SendMessageW(control, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(item.data()))));
      text = std::max(text, TextWidth(control, preview.font, item));
    }
    padding = kButtonPadding + 20;  // the drop-down arrow
  } else {
    text = TextWidth(control, preview.font, TextOfWindow(control));
  }
  const LONG style = ::GetWindowLongW(control, GWL_STYLE);
  // Examples at 96 dpi: a label is its text plus 4, a check box its text plus 24 for the box; a
  // push button with text 40 wide gets max(88, 64) = 88, with text 100 wide 124.
  if (kind == L"Static") return text + Scaled(4, preview.dpi);
  if (kind == L"Button" && (style & BS_TYPEMASK) == BS_AUTOCHECKBOX) return text + Scaled(24, preview.dpi);
  return std::max(kind == L"Button" ? Scaled(kButtonMinWidth, preview.dpi) : 0, text + Scaled(padding, preview.dpi));
}

// The width of the client area that holds the whole row, every control apart.
int RowWidth(const Preview& preview) {
  // One gap before each control and one margin after the last; the export controls count only once
  // created.
  const int gap = Scaled(kRowMarginX, preview.dpi);
  int width = gap;
  for (HWND control : preview.left_row) width += ControlWidth(control, preview) + gap;
  for (HWND control : {preview.export_scope, preview.export_button}) {
    if (control) width += ControlWidth(control, preview) + gap;
  }
  return width + Scaled(kRowMarginX, preview.dpi);
}

// The row above the picture: the view's controls from the left, the export's at the
// right end, each as wide as its text.
void PlaceRow(HWND hwnd, const Preview& preview) {
  // The export button is made last in CreateRow, so until it exists there is no row to place.
  if (!preview.export_button) return;
  RECT client{};
  ::GetClientRect(hwnd, &client);
  const int top = Scaled(kRowMarginTop, preview.dpi);
  const int height = Scaled(kButtonHeight, preview.dpi);
  const int gap = Scaled(kRowMarginX, preview.dpi);
  const auto place = [&](HWND control, int left, int width) {
    wchar_t name[32] = {};
    ::GetClassNameW(control, name, 32);
    // A list's height is its drop-down's too.
    const int tall = std::wstring(name) == L"ComboBox" ? Scaled(200, preview.dpi) : height;
    ::MoveWindow(control, left, top, width, tall, TRUE);
  };
  // The export controls run right to left from the right edge, the button outermost; the left row
  // runs left to right. WM_GETMINMAXINFO keeps the two from meeting.
  int right = client.right - gap;
  for (HWND control : {preview.export_button, preview.export_scope}) {
    const int width = ControlWidth(control, preview);
    place(control, right - width, width);
    right -= width + gap;
  }
  int left = gap;
  for (HWND control : preview.left_row) {
    const int width = ControlWidth(control, preview);
    place(control, left, width);
    left += width + gap;
  }
  if (preview.hint) {
    TTTOOLINFOW tool{};
    tool.cbSize = sizeof(tool);
    tool.hwnd = hwnd;
    tool.uId = kHintId;
    // The tip covers the client area below the row; min keeps top no lower than bottom when the
    // client is shorter than the row.
    tool.rect = {0, std::min<LONG>(RowHeight(preview.dpi), client.bottom), client.right, client.bottom};
    ::SendMessageW(preview.hint, TTM_NEWTOOLRECTW, 0, reinterpret_cast<LPARAM>(&tool));
  }
}

// Controls start at zero size; PlaceRow gives them place and size, and the row's font is set only
// when one exists.
HWND MakeControl(HWND hwnd, const Preview& preview, const wchar_t* kind, const std::wstring& text, DWORD style,
                 int id) {
  const auto instance = reinterpret_cast<HINSTANCE>(::GetWindowLongPtrW(hwnd, GWLP_HINSTANCE));
  HWND control = ::CreateWindowExW(0, kind, text.c_str(), WS_CHILD | style, 0, 0, 0, 0, hwnd,
                                   reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance, nullptr);
  if (control && preview.font) ::SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(preview.font), FALSE);
  return control;
}

// A message in its Japanese text, widened line by line.
std::wstring Shown(MessageId id) { return WideLines(Japanese(Msg(id))); }

void CreateRow(HWND hwnd, Preview& preview) {
  // dpi and font are taken first because MakeControl and every width below use them.
  preview.dpi = static_cast<int>(::GetDpiForWindow(hwnd));
  preview.font = MessageFont(preview.dpi);
  const DWORD button = WS_VISIBLE | BS_PUSHBUTTON;
  const DWORD list = WS_VISIBLE | WS_VSCROLL | CBS_DROPDOWNLIST;
  // The order here is the order of placement from the left.
  preview.left_row = {
      MakeControl(hwnd, preview, L"BUTTON", Shown(MessageId::PreviewShowAll), button, kShowAllButtonId),
      MakeControl(hwnd, preview, L"BUTTON", Shown(MessageId::PreviewZoomIn), button, kZoomInButtonId),
      MakeControl(hwnd, preview, L"BUTTON", Shown(MessageId::PreviewZoomOut), button, kZoomOutButtonId),
      MakeControl(hwnd, preview, L"BUTTON", Shown(MessageId::PreviewCommonScale), WS_VISIBLE | BS_AUTOCHECKBOX,
                  kCommonScaleId),
      MakeControl(hwnd, preview, L"STATIC", Shown(MessageId::PreviewOverlay), WS_VISIBLE | SS_CENTERIMAGE, 0),
  };
  // Two channels drawn in one strip: the first's strip takes the second.
  for (int i = 0; i < 2; ++i) {
    // Only the first two of these ids reach the overlay branch of Command, which reads both lists
    // together.
    preview.overlay[i] =
        MakeControl(hwnd, preview, L"COMBOBOX", L"", list, i == 0 ? kOverlayFirstId : kOverlaySecondId);
    ::SendMessageW(preview.overlay[i], CB_ADDSTRING, 0,
                   reinterpret_cast<LPARAM>(Shown(MessageId::PreviewOverlayNone).c_str()));
    for (const ScaledChannel& channel : preview.waveform.scale.channels) {
      ::SendMessageW(preview.overlay[i], CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Wide(channel.label).c_str()));
    }
    ::SendMessageW(preview.overlay[i], CB_SETCURSEL, 0, 0);
    preview.left_row.push_back(preview.overlay[i]);
  }
  // Items in ExportScope's order: whole, cursors, visible.
  preview.export_scope = MakeControl(hwnd, preview, L"COMBOBOX", L"", list, kExportScopeId);
  for (const MessageId scope :
       {MessageId::ExportScopeWhole, MessageId::ExportScopeCursors, MessageId::ExportScopeVisible}) {
    ::SendMessageW(preview.export_scope, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Shown(scope).c_str()));
  }
  ::SendMessageW(preview.export_scope, CB_SETCURSEL, 0, 0);
  preview.export_button = MakeControl(hwnd, preview, L"BUTTON", Shown(MessageId::ExportButton),
                                      WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, kExportButtonId);
  // Its text is kept in step with the model by Changed.
  preview.readout = MakeControl(hwnd, preview, L"STATIC", L"", SS_LEFT, kReadoutId);
  const auto instance = reinterpret_cast<HINSTANCE>(::GetWindowLongPtrW(hwnd, GWLP_HINSTANCE));
  preview.hint = ::CreateWindowExW(0, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, CW_USEDEFAULT,
                                   CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, hwnd, nullptr, instance, nullptr);
  // TTF_SUBCLASS lets the tip see the window's own mouse messages, so no relaying is needed.
  if (preview.hint) {
    const std::wstring text = Shown(MessageId::PreviewHint);
    TTTOOLINFOW tool{};
    tool.cbSize = sizeof(tool);
    tool.uFlags = TTF_SUBCLASS;
    tool.hwnd = hwnd;
    tool.uId = kHintId;
    tool.lpszText = const_cast<wchar_t*>(text.c_str());
    ::SendMessageW(preview.hint, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    // Without a width the tip is one long line.
    ::SendMessageW(preview.hint, TTM_SETMAXTIPWIDTH, 0, Scaled(kHintWidth, preview.dpi));
  }
  // Placed once now, so the controls have size before the first WM_SIZE.
  PlaceRow(hwnd, preview);
}

// The model has changed: the readout's text follows it, the picture is drawn again.
void Changed(HWND hwnd, Preview& preview) {
  // The model's readout lines joined with line breaks.
  std::string text;
  for (const Message& line : preview.model.ReadoutLines()) {
    if (!text.empty()) text += "\n";
    text += Japanese(line);
  }
  ::SetWindowTextW(preview.readout, WideLines(text).c_str());
  RECT client{};
  ::GetClientRect(hwnd, &client);
  // Only the picture below the row is invalidated, and without erasing, since WM_PAINT covers all
  // of it.
  client.top = std::min<LONG>(RowHeight(preview.dpi), client.bottom);
  ::InvalidateRect(hwnd, &client, FALSE);
}

// Where the plot lies in the client area, and the model's column of a point's pixel.
RECT PlotOf(const Preview& preview) {
  // The painter's rectangle is in picture coordinates, and the picture is copied in at the row's
  // height; before the first paint it is empty, so presses and wheels are ignored.
  RECT plot = preview.painter.plot();
  ::OffsetRect(&plot, 0, RowHeight(preview.dpi));
  return plot;
}
// Aims at the middle of the pixel: with plot.left 60, x = 60 gives column 0.5 and x = 61 gives
// 1.5.
double ColumnOf(const Preview& preview, int x) { return x - PlotOf(preview).left + 0.5; }

// Focus is taken even outside the plot so that keys reach the window; the capture keeps moves and
// the release coming when the mouse leaves the window.
bool Press(HWND hwnd, Preview& preview, LPARAM lparam, PressKind kind) {
  const POINT at{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)};
  const RECT plot = PlotOf(preview);
  ::SetFocus(hwnd);
  if (!::PtInRect(&plot, at)) return false;
  preview.pressed = true;
  preview.last_column = ColumnOf(preview, at.x);
  ::SetCapture(hwnd);
  preview.model.Press(preview.last_column, kind);
  Changed(hwnd, preview);
  return true;
}

// Acts once per press. pressed is cleared before ReleaseCapture, so the WM_CAPTURECHANGED this
// sends does not release a second time.
void Release(HWND hwnd, Preview& preview, double column) {
  if (!preview.pressed) return;
  preview.pressed = false;
  preview.model.Release(column);
  if (::GetCapture() == hwnd) ::ReleaseCapture();
  Changed(hwnd, preview);
}

// Navigation keys by virtual key; any other key returns nullopt and goes on to DefWindowProc.
std::optional<PreviewKey> KeyOf(WPARAM key) {
  switch (key) {
    case VK_LEFT:
      return PreviewKey::Left;
    case VK_RIGHT:
      return PreviewKey::Right;
    case VK_HOME:
      return PreviewKey::Home;
    case VK_ESCAPE:
      return PreviewKey::Escape;
    default:
      return std::nullopt;
  }
}

// + and - by the character they type, whatever the keyboard's layout.
std::optional<PreviewKey> CharacterOf(WPARAM character) {
  // The unshifted '=' also zooms in, so no Shift is needed where '+' shares its key.
  switch (character) {
    case L'+':
    case L'=':
      return PreviewKey::ZoomIn;
    case L'-':
      return PreviewKey::ZoomOut;
    default:
      return std::nullopt;
  }
}

// A button, the check box or a list of the row: the model follows it, and the keys go
// back to the picture.
void Command(HWND hwnd, Preview& preview, int id, int code) {
  // Each handled case refreshes the picture and returns focus to the window, so that the arrow
  // keys drive the model rather than the control.
  switch (id) {
    case kShowAllButtonId:
      preview.model.ShowAll();
      break;
    case kZoomInButtonId:
      preview.model.Key(PreviewKey::ZoomIn);
      break;
    case kZoomOutButtonId:
      preview.model.Key(PreviewKey::ZoomOut);
      break;
    case kCommonScaleId:
      // Read after the auto check box has toggled itself.
      preview.model.SetCommonScale(::SendDlgItemMessageW(hwnd, kCommonScaleId, BM_GETCHECK, 0, 0) == BST_CHECKED);
      break;
    case kOverlayFirstId:
    case kOverlaySecondId: {
      // A closed list gives focus back even when nothing was chosen.
      if (code == CBN_CLOSEUP) ::SetFocus(hwnd);
      if (code != CBN_SELCHANGE) return;
      // Index 0 ("none") becomes -1. An overlay is set only when both lists name a channel:
      // selections 2 and 1 give the pair (1, 0), and any "none" clears it.
      const auto first = static_cast<int>(::SendMessageW(preview.overlay[0], CB_GETCURSEL, 0, 0)) - 1;
      const auto second = static_cast<int>(::SendMessageW(preview.overlay[1], CB_GETCURSEL, 0, 0)) - 1;
      preview.model.SetOverlay(first >= 0 && second >= 0 ? std::optional(std::pair{first, second}) : std::nullopt);
      break;
    }
    // The scope is read only when exporting, so a change just refreshes.
    case kExportScopeId:
      if (code == CBN_CLOSEUP) ::SetFocus(hwnd);
      if (code != CBN_SELCHANGE) return;
      break;
    default:
      return;
  }
  if (code == BN_CLICKED || code == CBN_SELCHANGE) ::SetFocus(hwnd);
  Changed(hwnd, preview);
}

LRESULT CALLBACK PreviewProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  // Null before WM_NCCREATE and after WM_NCDESTROY clears it, so every case checks it.
  auto* preview = reinterpret_cast<Preview*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  switch (message) {
    // The Preview given to CreateWindowExW; break lets DefWindowProc return TRUE so creation goes
    // on.
    case WM_NCCREATE:
      ::SetWindowLongPtrW(hwnd, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(lparam)->lpCreateParams));
      break;
    case WM_CREATE:
      if (preview) CreateRow(hwnd, *preview);
      return 0;
    case WM_COMMAND:
      // While the export runs, other messages can still be handled: WM_NCDESTROY and WM_CLOSE only
      // set flags then, and their work is finished here once ExportFromPreview returns.
      if (preview && LOWORD(wparam) == kExportButtonId && HIWORD(wparam) == BN_CLICKED) {
        // What is seen: the whole record, the samples between the cursors, or those shown.
        const auto scope =
            static_cast<ExportScope>(std::max<LRESULT>(0, ::SendMessageW(preview->export_scope, CB_GETCURSEL, 0, 0)));
        // ExportSeconds turns the chosen scope into the span of the recording to write.
        ExportFromPreview(hwnd, preview->export_button, preview->source, preview->model.ExportSeconds(scope),
                          preview->export_state);
        if (preview->gone) {
          delete preview;
        } else if (preview->close_after_export) {
          ::DestroyWindow(hwnd);
        }
        return 0;
      }
      // A nonzero lparam marks a control's notification; menu and accelerator commands fall
      // through.
      if (preview && lparam != 0) {
        Command(hwnd, *preview, LOWORD(wparam), HIWORD(wparam));
        return 0;
      }
      break;
    case WM_LBUTTONDOWN:
      if (preview) {
        // Ctrl wins over Shift: Ctrl selects a window, Shift places the second cursor, a plain
        // press the first.
        const PressKind kind = (wparam & MK_CONTROL) ? PressKind::Select
                               : (wparam & MK_SHIFT) ? PressKind::Second
                                                     : PressKind::Plain;
        Press(hwnd, *preview, lparam, kind);
      }
      return 0;
    case WM_RBUTTONDOWN:
      // A right press always selects a window.
      if (preview) Press(hwnd, *preview, lparam, PressKind::Select);
      return 0;
    case WM_MOUSEMOVE:
      // Moves count only during a press; hovering changes nothing.
      if (preview && preview->pressed) {
        preview->last_column = ColumnOf(*preview, GET_X_LPARAM(lparam));
        preview->model.Move(preview->last_column);
        Changed(hwnd, *preview);
      }
      return 0;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
      // Without a press the column is never read, since Release returns at once.
      if (preview) Release(hwnd, *preview, preview->pressed ? ColumnOf(*preview, GET_X_LPARAM(lparam)) : 0);
      return 0;
    case WM_CAPTURECHANGED:
      // Taken away mid-gesture (another window, a message box): it ends where it was.
      if (preview && preview->pressed && reinterpret_cast<HWND>(lparam) != hwnd) {
        Release(hwnd, *preview, preview->last_column);
      }
      return 0;
    case WM_MOUSEWHEEL:
      if (preview) {
        // Wheel positions arrive in screen coordinates.
        POINT at{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)};
        ::ScreenToClient(hwnd, &at);
        const RECT plot = PlotOf(*preview);
        const int delta = GET_WHEEL_DELTA_WPARAM(wparam);
        // Turns outside the plot and zero deltas are ignored.
        if (::PtInRect(&plot, at) && delta != 0) {
          preview->model.Wheel(delta, ColumnOf(*preview, at.x));
          Changed(hwnd, *preview);
        }
      }
      return 0;
    case WM_KEYDOWN:
      if (preview) {
        if (const auto key = KeyOf(wparam)) {
          preview->model.Key(*key);
          Changed(hwnd, *preview);
          return 0;
        }
      }
      // Keys the model does not take go on to DefWindowProc.
      break;
    case WM_CHAR:
      if (preview) {
        if (const auto key = CharacterOf(wparam)) {
          preview->model.Key(*key);
          Changed(hwnd, *preview);
          return 0;
        }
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
      // Nonzero tells Windows the background is handled, so nothing is erased before the paint.
      return 1;  // the row and the picture cover everything
    case WM_PAINT: {
      PAINTSTRUCT paint;
      HDC dc = ::BeginPaint(hwnd, &paint);
      RECT client{};
      ::GetClientRect(hwnd, &client);
      // The row's band is clipped to the client height.
      const int row = preview ? std::min<int>(RowHeight(preview->dpi), client.bottom) : 0;
      const RECT buttons{0, 0, client.right, row};
      ::FillRect(dc, &buttons, ::GetSysColorBrush(COLOR_BTNFACE));
      // Drawn off screen first, so that a resize does not flicker.
      const RECT picture{0, 0, client.right, client.bottom - row};
      HDC memory = ::CreateCompatibleDC(dc);
      // At least one pixel each way, so a collapsed client still gets a bitmap to select.
      HBITMAP bitmap =
          ::CreateCompatibleBitmap(dc, std::max<LONG>(1, picture.right), std::max<LONG>(1, picture.bottom));
      HGDIOBJ old = ::SelectObject(memory, bitmap);
      // The painter draws from 0,0 of the bitmap, the origin PlotOf offsets from.
      if (preview) preview->painter.Paint(memory, picture);
      ::BitBlt(dc, 0, row, picture.right, picture.bottom, memory, 0, 0, SRCCOPY);
      ::SelectObject(memory, old);
      ::DeleteObject(bitmap);
      ::DeleteDC(memory);
      ::EndPaint(hwnd, &paint);
      return 0;
    }
    case WM_SIZE:
      // The row is placed again for the new width, and the whole client, row included, is
      // repainted.
      if (preview) PlaceRow(hwnd, *preview);
      ::InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    case WM_GETMINMAXINFO: {
      auto* limits = reinterpret_cast<MINMAXINFO*>(lparam);
      const UINT dpi = ::GetDpiForWindow(hwnd);
      // Least size scaled to the window's dpi.
      limits->ptMinTrackSize = {MulDiv(kSmallestWidth, static_cast<int>(dpi), 96),
                                MulDiv(kSmallestHeight, static_cast<int>(dpi), 96)};
      // Never so narrow that the row's controls would overlap.
      if (preview && preview->export_button) {
        // The row's client width turned into a window width by adding the frame for this style at
        // this dpi.
        RECT row{0, 0, RowWidth(*preview), 0};
        ::AdjustWindowRectExForDpi(&row, WS_OVERLAPPEDWINDOW, FALSE, 0, dpi);
        limits->ptMinTrackSize.x = std::max<LONG>(limits->ptMinTrackSize.x, row.right - row.left);
      }
      return 0;
    }
    case WM_NCDESTROY:
      ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
      // When no export runs the Preview is deleted here.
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
  // The static is initialized once per process, so the class is registered only on the first call.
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
  // A wait cursor while the file loads, then the previous one.
  HCURSOR before = ::SetCursor(::LoadCursorW(nullptr, IDC_WAIT));
  Result<Waveform> waveform = LoadWaveform(path);
  ::SetCursor(before);
  // The message box has no owner, so the main window stays usable while it is open.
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
  // Without an owner the size is computed at 96 dpi.
  const UINT dpi = owner ? ::GetDpiForWindow(owner) : USER_DEFAULT_SCREEN_DPI;
  const int work_width = monitor.rcWork.right - monitor.rcWork.left;
  const int work_height = monitor.rcWork.bottom - monitor.rcWork.top;
  // E.g. an owner at 144 dpi asks for 1800 px; on a work area 1920 wide, nine tenths is 1728, so
  // 1728 is used.
  const int width = std::min(MulDiv(kPreferredWidth, static_cast<int>(dpi), 96), work_width * 9 / 10);
  const int height = std::min(MulDiv(kPreferredHeight, static_cast<int>(dpi), 96), work_height * 9 / 10);
  int left = CW_USEDEFAULT;
  int top = CW_USEDEFAULT;
  // Given a rectangle, PreviewTopLeft places the window against it within the work area; otherwise
  // the system picks the position.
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
