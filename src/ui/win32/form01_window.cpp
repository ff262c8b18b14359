#include "ui/win32/form01_window.h"

#include <commctrl.h>

#include <algorithm>

#include "base/platform/platform.h"
#include "ui/view_actions.h"
#include "ui/win32/control_binding.h"
#include "ui/win32/directory_list_item.h"
#include "ui/win32/icon_handle.h"
#include "ui/win32/label_border.h"
#include "ui/win32/run_report_window.h"
#include "ui/win32/waveform_window.h"
#include "ui/win32/wide_text.h"

namespace memmerge::ui::win32 {
namespace {

constexpr int kFirstControlId = 1000;
// Posted to the window: open the directory that a double click in a directory list
// chose, once the list is done with the click (the list is rebuilt on the change).
constexpr UINT kOpenDirectory = WM_APP + 1;
// Sent by the message loop for Enter on one of the window's children (lparam): TRUE when
// the window took it. The dialog manager would turn it into the default button's IDOK.
constexpr UINT kEnterOnChild = WM_APP + 2;
// The status line's tool tip breaks its lines at most this wide, in pixels at 96 dpi.
constexpr int kStatusTipWidth = 640;
// Not WS_CLIPCHILDREN: a frame (group box) paints no ground of its own, the window
// paints it beneath the frame.
constexpr DWORD kWindowStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
constexpr DWORD kWindowExStyle = WS_EX_CONTROLPARENT;
// A drive list opens this many lines below its field.
constexpr int kDriveListLines = 10;

COLORREF ColourOf(const Rgb& rgb) { return RGB(rgb.red, rgb.green, rgb.blue); }

DWORD AlignmentStyle(TextAlignment alignment) {
  switch (alignment) {
    case TextAlignment::Left:
      return SS_LEFT;
    case TextAlignment::Centre:
      return SS_CENTER;
    case TextAlignment::Right:
      return SS_RIGHT;
  }
  return SS_LEFT;
}

bool Overlaps(const ControlLayout& a, const ControlLayout& b) {
  return a.left < b.left + b.width && b.left < a.left + a.width && a.top < b.top + b.height && b.top < a.top + a.height;
}

}  // namespace

// Makes each control's child window in one walk over the model's controls; the window
// class follows the control's class, the binding is control_binding's.
class Form01Window::Builder {
 public:
  explicit Builder(Form01Window& window) : w_(window) {}

  void operator()(ui::Label& label, const ControlLayout& row) {
    DWORD style = SS_NOPREFIX | SS_CENTERIMAGE | AlignmentStyle(row.alignment) | WS_CLIPSIBLINGS;
    if (row.border) style |= WS_BORDER;
    // The selected file names and the status line open previews on a double click.
    if (row.id.name == ControlName::InFileName || row.id.name == ControlName::StatusLine) style |= SS_NOTIFY;
    Item& item = Make(label, row, L"STATIC", style, 0, label.caption());
    // A single line in the text's colour, as the Qt view draws it.
    if (row.border)
      DrawBorderIn(item.hwnd, row.fore_colour ? ColourOf(*row.fore_colour) : ::GetSysColor(COLOR_WINDOWTEXT));
    Finish(item, Bind(item.hwnd, label, [&w = w_, &item, &label](const std::wstring& text) {
             RECT before{};
             ::GetWindowRect(item.hwnd, &before);
             ::MapWindowPoints(nullptr, w.hwnd_, reinterpret_cast<POINT*>(&before), 2);
             const bool was_visible = ::IsWindowVisible(item.hwnd);
             const PixelRect sized =
                 SizedRect(*item.row, WindowFonts::TextWidth(w.fonts_->Font(item.row->font), text), w.dpi());
             const RECT rect = w.ClientRectOf(*item.row, sized);
             ::SetWindowPos(item.hwnd, nullptr, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
                            SWP_NOZORDER | SWP_NOACTIVATE);
             w.FitFont(item);
             ::ShowWindow(item.hwnd, label.visible() ? SW_SHOWNA : SW_HIDE);
             // Long work shows its progress here while no messages run: paint at once, and
             // what a shrunk or hidden label uncovered too. The window paints its ground over
             // its children there (it does not clip them), their borders too: RDW_FRAME
             // draws those again.
             if (!::IsWindowVisible(w.hwnd_)) return;
             RECT affected{};
             ::UnionRect(&affected, &before, &rect);
             if (was_visible != static_cast<bool>(label.visible()) || !::EqualRect(&before, &rect)) {
               ::RedrawWindow(w.hwnd_, &affected, nullptr,
                              RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
             } else if (label.visible()) {
               ::InvalidateRect(item.hwnd, nullptr, TRUE);
               ::UpdateWindow(item.hwnd);
             }
           }));
  }

  void operator()(ui::TextBox& box, const ControlLayout& row) {
    Item& item = Make(box, row, L"EDIT", ES_AUTOHSCROLL | WS_TABSTOP | WS_CLIPSIBLINGS, WS_EX_CLIENTEDGE, box.text());
    Finish(item, Bind(item.hwnd, box));
  }

  void operator()(ui::CheckBox& box, const ControlLayout& row) {
    Item& item = Make(box, row, L"BUTTON", BS_AUTOCHECKBOX | WS_TABSTOP | WS_CLIPSIBLINGS, 0, box.caption());
    Finish(item, Bind(item.hwnd, box));
  }

  void operator()(ui::CommandButton& button, const ControlLayout& row) {
    Item& item = Make(button, row, L"BUTTON", BS_PUSHBUTTON | WS_TABSTOP | WS_CLIPSIBLINGS, 0, button.caption());
    Finish(item, Bind(item.hwnd, button));
  }

  void operator()(ui::Frame& frame, const ControlLayout& row) {
    // Beneath everything it holds, and clipped by it: the themed group box paints the
    // window's ground along its edges, which would cover the borders of the labels
    // that lie there.
    Item& item = Make(frame, row, L"BUTTON", BS_GROUPBOX | WS_CLIPSIBLINGS, 0, frame.caption());
    Finish(item, Bind(item.hwnd, frame));
  }

  void operator()(ui::DriveList& list, const ControlLayout& row) {
    Item& item = Make(list, row, WC_COMBOBOXW, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP | WS_CLIPSIBLINGS, 0, {});
    Finish(item, Bind(item.hwnd, list));
  }

  void operator()(ui::ComboBox& box, const ControlLayout& row) {
    Item& item = Make(box, row, WC_COMBOBOXW, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP | WS_CLIPSIBLINGS, 0, {});
    Finish(item, Bind(item.hwnd, box));
  }

  void operator()(ui::DirectoryList& list, const ControlLayout& row) {
    Item& item = Make(list, row, WC_LISTBOXW,
                      LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS | WS_VSCROLL |
                          WS_TABSTOP | WS_CLIPSIBLINGS,
                      WS_EX_CLIENTEDGE, {});
    Finish(item, Bind(item.hwnd, list, [&w = w_, &list](const std::filesystem::path& directory) {
             w.directory_to_open_ = directory;
             ::PostMessageW(w.hwnd_, kOpenDirectory, static_cast<WPARAM>(list.index().value_or(0)), 0);
           }));
  }

  void operator()(ui::FileList& list, const ControlLayout& row) {
    Item& item =
        Make(list, row, WC_LISTBOXW,
             LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | LBS_SORT | LBS_HASSTRINGS | WS_VSCROLL | WS_TABSTOP | WS_CLIPSIBLINGS,
             WS_EX_CLIENTEDGE, {});
    Finish(item, Bind(item.hwnd, list, [&w = w_, &list](const std::string& name) {
             w.OpenPreview(FileListPreview(w.form_, list.index().value_or(0), name));
           }));
  }

 private:
  template <class C>
  Item& Make(C& control, const ControlLayout& row, const wchar_t* window_class, DWORD style, DWORD ex_style,
             const std::string& text) {
    const int id = ControlWindowId(row.id);
    const RECT rect = w_.ClientRectOf(row);
    HWND hwnd = ::CreateWindowExW(ex_style, window_class, Wide(text).c_str(), WS_CHILD | style, rect.left, rect.top,
                                  rect.right - rect.left, rect.bottom - rect.top, w_.hwnd_,
                                  reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), w_.instance_, nullptr);
    Item& item = w_.items_.emplace_back();
    item.control = &control;
    item.row = &row;
    item.hwnd = hwnd;
    return item;
  }

  void Finish(Item& item, Binding binding) {
    item.sync = std::move(binding.sync);
    item.on_command = std::move(binding.on_command);
    w_.FitFont(item);
    if (item.row->visible) ::ShowWindow(item.hwnd, SW_SHOWNA);
    const std::size_t index = static_cast<std::size_t>(&item - w_.items_.data());
    w_.Watch(*item.control, [&w = w_, index] { w.items_[index].sync(); });
  }

  Form01Window& w_;
};

Form01Window::Form01Window(Form01& form, HINSTANCE instance, std::function<void()> end_program)
    : form_(form), instance_(instance), end_program_(std::move(end_program)) {
  if (!end_program_) end_program_ = [] { ::PostQuitMessage(0); };
  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof(window_class);
  window_class.lpfnWndProc = &Form01Window::WindowProc;
  window_class.hInstance = instance_;
  window_class.hIcon = WindowIconHandle(SM_CXICON);
  window_class.hIconSm = WindowIconHandle(SM_CXSMICON);
  window_class.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
  window_class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  window_class.lpszClassName = kClassName;
  ::RegisterClassExW(&window_class);

  hwnd_ = ::CreateWindowExW(kWindowExStyle, kClassName, Wide(form_.caption()).c_str(), kWindowStyle, CW_USEDEFAULT,
                            CW_USEDEFAULT, 0, 0, nullptr, nullptr, instance_, this);
  fonts_ = std::make_unique<WindowFonts>(static_cast<int>(::GetDpiForWindow(hwnd_)));
  ::SendMessageW(hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(fonts_->Font(Form01WindowLayout().font)), FALSE);
  SetWindowSize();

  SetUpDriveLists(form_, platform::Drives());

  items_.reserve(form_.controls().size());
  form_.VisitControls(Builder(*this));
  Stack();
  PlaceAll();

  tool_tip_ = ::CreateWindowExW(0, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, CW_USEDEFAULT,
                                CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, hwnd_, nullptr, instance_, nullptr);
  TTTOOLINFOW tool{};
  tool.cbSize = sizeof(tool);
  tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
  tool.hwnd = hwnd_;
  tool.uId = reinterpret_cast<UINT_PTR>(ControlWindow(form_.StatusLine()));
  tool.lpszText = const_cast<wchar_t*>(L"");
  ::SendMessageW(tool_tip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
  // Without a width the tip is one line, its line breaks ignored.
  ::SendMessageW(tool_tip_, TTM_SETMAXTIPWIDTH, 0, MulDiv(kStatusTipWidth, dpi(), 96));
  Watch(form_.StatusLine(), [this] { UpdateStatusTip(); });

  form_.SetMessageBoxHandler([this](const std::string& text, const std::string& title) { ShowMessage(text, title); });
  form_.SetRunReportHandler([this](const RunReport& report) { ShowRunReport(hwnd_, instance_, report); });
  Form01::MergeRunHooks hooks;
  hooks.process_pending_events = [this] { ProcessPendingMessages(); };
  hooks.repaint = [this] { ::RedrawWindow(hwnd_, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN); };
  form_.SetMergeRunHooks(std::move(hooks));
  form_.SetEndHandler([this] { EndProgram(); });
  Watch(form_, [this] { ShowWindowState(); });
}

Form01Window::~Form01Window() {
  for (auto& [observed, token] : observations_) observed->Unobserve(token);
  observations_.clear();
  form_.SetMessageBoxHandler({});
  form_.SetRunReportHandler({});
  form_.SetMergeRunHooks({});
  form_.SetEndHandler({});
  if (::IsWindow(hwnd_)) {
    ::SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
    ::DestroyWindow(hwnd_);
  }
  for (HBRUSH brush : brushes_) {
    if (brush) ::DeleteObject(brush);
  }
}

void Form01Window::Watch(Observable& observed, std::function<void()> sync) {
  sync();
  observations_.emplace_back(&observed, observed.Observe(std::move(sync)));
}

HWND Form01Window::ControlWindow(const Control& control) const {
  for (const Item& item : items_) {
    if (item.control == &control) return item.hwnd;
  }
  return nullptr;
}

Form01Window::Item* Form01Window::ItemOf(HWND child) {
  const int index = ::GetDlgCtrlID(child) - kFirstControlId;
  if (index < 0 || index >= static_cast<int>(items_.size())) return nullptr;
  Item& item = items_[static_cast<std::size_t>(index)];
  return item.hwnd == child ? &item : nullptr;
}

RECT Form01Window::ClientRectOf(const ControlLayout& row) const { return ClientRectOf(row, PixelRectOf(row, dpi())); }

RECT Form01Window::ClientRectOf(const ControlLayout& row, const PixelRect& rect) const {
  int left = rect.left;
  int top = rect.top;
  // A frame's controls are the window's own children here, at the frame's place plus
  // their own, rounded as a child of the frame would be.
  for (std::optional<ControlId> container = row.container; container;) {
    const ControlLayout* frame = FindLayout(*container);
    if (!frame) break;
    const PixelRect outer = PixelRectOf(*frame, dpi());
    left += outer.left;
    top += outer.top;
    container = frame->container;
  }
  return {left, top, left + rect.width, top + rect.height};
}

void Form01Window::FitFont(Item& item) {
  const ControlLayout& row = *item.row;
  HFONT font = fonts_->Font(row.font);
  RECT client{};
  ::GetClientRect(item.hwnd, &client);
  switch (item.control->kind()) {
    case ControlKind::Label:
      if (row.auto_size == AutoSize::None) font = fonts_->Fitted(row.font, WindowText(item.hwnd), client.right);
      break;
    case ControlKind::CheckBox:
      if (::GetWindowTextLengthW(item.hwnd) > 0) {
        const int box = ::GetSystemMetricsForDpi(SM_CXMENUCHECK, static_cast<UINT>(dpi()));
        font = fonts_->Fitted(row.font, WindowText(item.hwnd), client.right - box - MulDiv(4, dpi(), 96));
      }
      break;
    case ControlKind::Frame:
      if (CaptionFontExceedsBand(row)) font = fonts_->NoTallerThan(row.font, TwipsToPixels(CaptionBand(row), dpi()));
      break;
    default:
      break;
  }
  if (reinterpret_cast<HFONT>(::SendMessageW(item.hwnd, WM_GETFONT, 0, 0)) != font) {
    ::SendMessageW(item.hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
  }
  if (item.control->kind() == ControlKind::DirectoryList) {
    const TEXTMETRICW metrics = WindowFonts::Metrics(font);
    const int height = std::max<int>(metrics.tmHeight + 2, MulDiv(DirectoryIconPixels(96) + 2, dpi(), 96));
    ::SendMessageW(item.hwnd, LB_SETITEMHEIGHT, 0, height);
  }
}

void Form01Window::Stack() {
  // Child windows are stacked in the order they were made, the first on top, which is
  // also the order the Tab key walks. A frame goes beneath everything, as it holds
  // controls it does not clip. Where a control covers an earlier one of its container,
  // the table puts it above: the one that takes no Tab stop moves, so that the Tab key
  // keeps the table's order.
  constexpr UINT kOnlyOrder = SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE;
  const auto tab_stop = [](HWND hwnd) { return (::GetWindowLongPtrW(hwnd, GWL_STYLE) & WS_TABSTOP) != 0; };
  for (const Item& item : items_) {
    if (item.control->kind() == ControlKind::Frame) ::SetWindowPos(item.hwnd, HWND_BOTTOM, 0, 0, 0, 0, kOnlyOrder);
  }
  for (const Item& item : items_) {
    if (item.control->kind() == ControlKind::Frame) continue;
    for (const Item& earlier : items_) {
      if (&earlier == &item) break;
      if (earlier.row->container != item.row->container || earlier.control->kind() == ControlKind::Frame ||
          !Overlaps(*earlier.row, *item.row)) {
        continue;
      }
      if (!tab_stop(earlier.hwnd)) {
        ::SetWindowPos(earlier.hwnd, item.hwnd, 0, 0, 0, 0, kOnlyOrder);  // just beneath item
      } else {
        HWND above = ::GetWindow(earlier.hwnd, GW_HWNDPREV);
        if (above != item.hwnd) ::SetWindowPos(item.hwnd, above ? above : HWND_TOP, 0, 0, 0, 0, kOnlyOrder);
      }
    }
  }
}

void Form01Window::PlaceAll() {
  ::SendMessageW(hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(fonts_->Font(Form01WindowLayout().font)), FALSE);
  for (Item& item : items_) {
    RECT rect = ClientRectOf(*item.row);
    // A combo box's window holds the lines it drops down, too.
    if (item.control->kind() == ControlKind::DriveList || item.control->kind() == ControlKind::ComboBox) {
      rect.bottom += (rect.bottom - rect.top) * kDriveListLines;
    }
    ::SetWindowPos(item.hwnd, nullptr, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
    FitFont(item);
    item.sync();
  }
  // The children's borders too, which the window's ground covers.
  ::RedrawWindow(hwnd_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
}

void Form01Window::SetWindowSize() {
  const WindowLayout& layout = Form01WindowLayout();
  RECT rect{0, 0, TwipsToPixels(layout.client_width, dpi()), TwipsToPixels(layout.client_height, dpi())};
  ::AdjustWindowRectExForDpi(&rect, kWindowStyle, FALSE, kWindowExStyle, static_cast<UINT>(dpi()));
  ::SetWindowPos(hwnd_, nullptr, 0, 0, rect.right - rect.left, rect.bottom - rect.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

LRESULT Form01Window::ColourControl(HDC dc, HWND child) {
  const Item* item = ItemOf(child);
  if (item && item->row->fore_colour) ::SetTextColor(dc, ColourOf(*item->row->fore_colour));
  if (item && item->row->back_colour) {
    const std::size_t index = static_cast<std::size_t>(item - items_.data());
    if (brushes_.size() <= index) brushes_.resize(items_.size(), nullptr);
    if (!brushes_[index]) brushes_[index] = ::CreateSolidBrush(ColourOf(*item->row->back_colour));
    ::SetBkColor(dc, ColourOf(*item->row->back_colour));
    return reinterpret_cast<LRESULT>(brushes_[index]);
  }
  ::SetBkMode(dc, TRANSPARENT);
  return reinterpret_cast<LRESULT>(::GetSysColorBrush(COLOR_BTNFACE));
}

void Form01Window::DrawDirectoryItem(const DRAWITEMSTRUCT& draw) {
  const Item* item = ItemOf(draw.hwndItem);
  if (!item) return;
  HFONT font = reinterpret_cast<HFONT>(::SendMessageW(draw.hwndItem, WM_GETFONT, 0, 0));
  const std::wstring name = draw.itemID == static_cast<UINT>(-1)
                                ? std::wstring()
                                : ListText(draw.hwndItem, static_cast<int>(draw.itemID), LB_GETTEXTLEN, LB_GETTEXT);
  DrawDirectoryListItem(draw, name, font, dpi());
}

void Form01Window::ShowWindowState() {
  const std::pair<float, float> place{form_.left(), form_.top()};
  if (placed_at_ != place) {
    placed_at_ = place;
    // Twips relative to the screen, rounded to whole pixels: -2 twips is the corner.
    ::SetWindowPos(hwnd_, nullptr, TwipsToPixels(static_cast<int>(place.first), dpi()),
                   TwipsToPixels(static_cast<int>(place.second), dpi()), 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  if (form_.visible() && !::IsWindowVisible(hwnd_) && !ending_) {
    ::ShowWindow(hwnd_, SW_SHOW);
    ::UpdateWindow(hwnd_);
  }
  const bool wait = form_.mouse_pointer() == kHourglass;
  if (wait != wait_cursor_) {
    wait_cursor_ = wait;
    // Long work runs no messages: the pointer changes now, not at the next move.
    ::SetCursor(::LoadCursorW(nullptr, wait ? IDC_WAIT : IDC_ARROW));
  }
}

void Form01Window::ShowMessage(const std::string& text, const std::string& title) {
  ::MessageBoxW(hwnd_, WideLines(text).c_str(), Wide(title).c_str(), MB_OK);
}

void Form01Window::ProcessPendingMessages() {
  MSG message;
  while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) {
      ::PostQuitMessage(static_cast<int>(message.wParam));
      return;
    }
    if (::IsWindow(hwnd_) && (TakeEnter(hwnd_, message) || ::IsDialogMessageW(hwnd_, &message))) continue;
    ::TranslateMessage(&message);
    ::DispatchMessageW(&message);
  }
}

void Form01Window::OpenPreview(const std::filesystem::path& path) {
  // Over the window, where the eye is: centred over the end button.
  RECT exit{};
  ::GetWindowRect(ControlWindow(form_.Command5()), &exit);
  OpenWaveformPreview(path, hwnd_, instance_, &exit);
}

void Form01Window::UpdateStatusTip() {
  status_tip_.clear();
  for (const wchar_t c : Wide(StatusLineTip(form_))) {
    if (c == L'\n') status_tip_ += L'\r';
    status_tip_ += c;
  }
  TTTOOLINFOW tool{};
  tool.cbSize = sizeof(tool);
  tool.hwnd = hwnd_;
  tool.uId = reinterpret_cast<UINT_PTR>(ControlWindow(form_.StatusLine()));
  tool.lpszText = status_tip_.data();
  ::SendMessageW(tool_tip_, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
  ::SendMessageW(tool_tip_, TTM_ACTIVATE, status_tip_.empty() ? FALSE : TRUE, 0);
}

void Form01Window::EndProgram() {
  if (ending_) return;
  ending_ = true;
  ::DestroyWindow(hwnd_);
  end_program_();
}

LRESULT CALLBACK Form01Window::WindowProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    auto* window = static_cast<Form01Window*>(reinterpret_cast<CREATESTRUCTW*>(lparam)->lpCreateParams);
    window->hwnd_ = hwnd;
    ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(window));
  }
  auto* window = reinterpret_cast<Form01Window*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  return window ? window->Handle(message, wparam, lparam) : ::DefWindowProcW(hwnd, message, wparam, lparam);
}

LRESULT Form01Window::Handle(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_COMMAND: {
      Item* item = lparam ? ItemOf(reinterpret_cast<HWND>(lparam)) : nullptr;
      if (item && item->on_command) item->on_command(HIWORD(wparam));
      if (item && (item->control->id().name == ControlName::InFileName) && HIWORD(wparam) == STN_DBLCLK) {
        if (const auto selected = SelectedFilePreview(form_, item->control->index().value_or(0))) {
          OpenPreview(*selected);
        }
      }
      if (item && item->control->id().name == ControlName::StatusLine && HIWORD(wparam) == STN_DBLCLK) {
        if (const auto merged = StatusLinePreview(form_)) OpenPreview(*merged);
      }
      return 0;
    }
    case WM_CTLCOLORSTATIC:
      return ColourControl(reinterpret_cast<HDC>(wparam), reinterpret_cast<HWND>(lparam));
    case WM_MEASUREITEM: {
      auto* measure = reinterpret_cast<MEASUREITEMSTRUCT*>(lparam);
      measure->itemHeight = static_cast<UINT>(MulDiv(DirectoryIconPixels(96) + 2, dpi(), 96));
      return TRUE;
    }
    case WM_DRAWITEM:
      DrawDirectoryItem(*reinterpret_cast<const DRAWITEMSTRUCT*>(lparam));
      return TRUE;
    case WM_SETCURSOR:
      if (wait_cursor_) {
        ::SetCursor(::LoadCursorW(nullptr, IDC_WAIT));
        return TRUE;
      }
      break;
    case kEnterOnChild: {
      // Enter on a directory opens it, as a double click does.
      Item* item = ItemOf(reinterpret_cast<HWND>(lparam));
      if (!item || item->control->kind() != ControlKind::DirectoryList || !item->on_command) return FALSE;
      item->on_command(LBN_DBLCLK);
      return TRUE;
    }
    case kOpenDirectory:
      if (directory_to_open_) {
        const std::filesystem::path path = std::move(*directory_to_open_);
        directory_to_open_.reset();
        form_.Dir1(static_cast<int>(wparam)).SetPath(path);
      }
      return 0;
    case WM_DPICHANGED: {
      // Fonts for the new dpi first; the old ones go once no control uses them.
      std::unique_ptr<WindowFonts> old = std::move(fonts_);
      fonts_ = std::make_unique<WindowFonts>(HIWORD(wparam));
      PlaceAll();
      const RECT* suggested = reinterpret_cast<const RECT*>(lparam);
      ::SetWindowPos(hwnd_, nullptr, suggested->left, suggested->top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
      SetWindowSize();
      old.reset();
      return 0;
    }
    case WM_CLOSE:
      if (!ending_) form_.Form_Unload();
      // The window closes whatever the model says, as the close box promises.
      if (!ending_) EndProgram();
      return 0;
    case WM_ENDSESSION:
      // Windows ends the process once this returns, whatever a run or an export in
      // progress is doing: what they were writing must not stay behind.
      if (wparam) platform::RemoveStagedFiles();
      return 0;
    case WM_NCDESTROY:
      ::SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
      break;
    default:
      break;
  }
  return ::DefWindowProcW(hwnd_, message, wparam, lparam);
}

int ControlWindowId(ControlId id) {
  const ControlLayout* row = FindLayout(id);
  return row ? kFirstControlId + static_cast<int>(row - Form01Layout().data()) : 0;
}

bool TakeEnter(HWND window, const MSG& message) {
  if (message.message != WM_KEYDOWN || message.wParam != VK_RETURN || ::GetParent(message.hwnd) != window) return false;
  return ::SendMessageW(window, kEnterOnChild, 0, reinterpret_cast<LPARAM>(message.hwnd)) != FALSE;
}

int RunMessageLoop(HWND window) {
  MSG message{};
  while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
    if (::IsWindow(window) && (TakeEnter(window, message) || ::IsDialogMessageW(window, &message))) continue;
    ::TranslateMessage(&message);
    ::DispatchMessageW(&message);
  }
  return static_cast<int>(message.wParam);
}

}  // namespace memmerge::ui::win32
