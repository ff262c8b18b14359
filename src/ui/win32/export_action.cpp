/*
 * Runs an export from a preview window. It asks for the output file and format with the common
 * save dialog, then runs ExportRecording on the calling thread while a progress window over the
 * preview follows the work. ProgressObserver joins the two: each Progress call moves the bar,
 * shows the window after half a second, and pumps the thread's messages, so Cancel, Esc, the close
 * box and WM_QUIT can set ExportState::stop, which StopRequested hands to the export.
 * ExportState::running refuses a second export on the same preview. The result then appears in a
 * message box, unless the export was cancelled or the preview is gone.
 */
#include "ui/win32/export_action.h"

#include <commctrl.h>
#include <commdlg.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/file_io.h"
#include "base/message.h"
#include "export/export_run.h"
#include "ui/export_choices.h"
#include "ui/win32/wide_text.h"

namespace memmerge::ui::win32 {
namespace {

// The bar's range runs from 0 to this; Progress maps done out of total onto it.
constexpr int kProgressSteps = 1000;
// A short export shows no progress at all, as a blink of a window would only distract.
constexpr auto kProgressDelay = std::chrono::milliseconds(500);
constexpr int kProgressBarId = 1;
constexpr int kProgressTextId = 2;

std::wstring Shown(const Message& message) { return WideLines(Japanese(message)); }

// One extra character is made for the terminating null that GetWindowTextW writes; the resize then
// keeps only the characters it copied.
std::wstring CaptionOf(HWND hwnd) {
  std::wstring text(static_cast<std::size_t>(::GetWindowTextLengthW(hwnd)) + 1, L'\0');
  text.resize(static_cast<std::size_t>(::GetWindowTextW(hwnd, text.data(), static_cast<int>(text.size()))));
  return text;
}

struct ExportChoice {
  std::filesystem::path path;
  ExportFormat format;
};

// The save dialog: one filter per format this build writes, the format taken from the
// filter chosen, its extension added when the name has none.
std::optional<ExportChoice> AskForExportFile(HWND owner, const std::filesystem::path& suggested) {
  // With no format to offer, no dialog opens and nothing is exported.
  const std::vector<OfferedExportFormat> offered = OfferedExportFormats(BuiltInExportFormats());
  if (offered.empty()) return std::nullopt;
  // The dialog's filter is pairs of null-ended strings, ended by one more null; with the
  // terminator of c_str, the list ends in two nulls.
  std::wstring filters;
  for (const OfferedExportFormat& format : offered) {
    filters += Wide(format.filter);
    filters += L'\0';
    filters += Wide(format.pattern);
    filters += L'\0';
  }
  filters += L'\0';
  // The buffer holds the suggested name as the dialog's start. It is at least 32768 characters,
  // enough for long paths, or the name's length plus one if that is larger.
  std::wstring file(std::max<std::size_t>(32768, suggested.filename().wstring().size() + 1), L'\0');
  const std::wstring name = suggested.filename().wstring();
  std::copy(name.begin(), name.end(), file.begin());
  const std::wstring directory = suggested.parent_path().wstring();
  const std::wstring title = Shown(Msg(MessageId::ExportDialogTitle));
  OPENFILENAMEW dialog{};
  dialog.lStructSize = sizeof(dialog);
  dialog.hwndOwner = owner;
  dialog.lpstrFilter = filters.c_str();
  dialog.nFilterIndex = 1;
  dialog.lpstrFile = file.data();
  dialog.nMaxFile = static_cast<DWORD>(file.size());
  dialog.lpstrInitialDir = directory.c_str();
  dialog.lpstrTitle = title.c_str();
  dialog.Flags = OFN_EXPLORER | OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR | OFN_HIDEREADONLY;
  if (!::GetSaveFileNameW(&dialog)) return std::nullopt;
  // nFilterIndex counts from 1, and 0 is taken as the first filter. The result is clamped to the
  // last offered format.
  const std::size_t index =
      std::min<std::size_t>(dialog.nFilterIndex == 0 ? 0 : dialog.nFilterIndex - 1, offered.size() - 1);
  // file.c_str() stops at the first null, which drops the unused rest of the buffer.
  return ExportChoice{WithExportExtension(std::filesystem::path(std::wstring(file.c_str())), offered[index]),
                      offered[index].format};
}

LRESULT CALLBACK ProgressProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  // The state pointer is null until WM_NCCREATE has stored the create parameter, so each use
  // checks it.
  auto* state = reinterpret_cast<ExportState*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  switch (message) {
    case WM_NCCREATE:
      ::SetWindowLongPtrW(hwnd, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(lparam)->lpCreateParams));
      break;
    case WM_COMMAND:
      // Cancel only asks the export to stop; the window stays until the export returns and
      // ProgressWindow's destructor destroys it.
      if (LOWORD(wparam) == IDCANCEL && state) state->stop = true;
      return 0;
    case WM_CLOSE:
      if (state) state->stop = true;
      return 0;  // goes when the export has ended
    default:
      break;
  }
  return ::DefWindowProcW(hwnd, message, wparam, lparam);
}

void RegisterProgressClass(HINSTANCE instance) {
  // The function-local static registers the class once per process, with the instance of the first
  // call.
  static const bool registered = [instance] {
    WNDCLASSEXW window_class{};
    window_class.cbSize = sizeof(window_class);
    window_class.lpfnWndProc = &ProgressProc;
    window_class.hInstance = instance;
    window_class.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    window_class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    window_class.lpszClassName = kExportProgressClass;
    return ::RegisterClassExW(&window_class) != 0;
  }();
  (void)registered;
}

// The progress window over the preview: the file's name, a bar and the cancel button,
// in the preview's font, made hidden and shown once the export has taken a while.
class ProgressWindow {
 public:
  ProgressWindow(HWND preview, HFONT font, const std::wstring& text, ExportState& state) {
    const auto instance = reinterpret_cast<HINSTANCE>(::GetWindowLongPtrW(preview, GWLP_HINSTANCE));
    RegisterProgressClass(instance);
    const int dpi = static_cast<int>(::GetDpiForWindow(preview));
    const auto scaled = [dpi](int pixels) { return MulDiv(pixels, dpi, 96); };
    const int margin = scaled(12);
    const int width = scaled(360);
    const int text_height = scaled(20);
    const int bar_height = scaled(18);
    const int button_width = scaled(88);
    const int button_height = scaled(26);
    // At 96 dpi, the client height is 12 + 20 + 8 + 18 + 12 + 26 + 12 = 108.
    const int client_height = margin + text_height + scaled(8) + bar_height + scaled(12) + button_height + margin;
    RECT frame{0, 0, width, client_height};
    constexpr DWORD kStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU;
    ::AdjustWindowRectExForDpi(&frame, kStyle, FALSE, WS_EX_DLGMODALFRAME, static_cast<UINT>(dpi));
    RECT over{};
    ::GetWindowRect(preview, &over);
    const int frame_width = frame.right - frame.left;
    const int frame_height = frame.bottom - frame.top;
    // The window is centred over the preview and owned by it. Without WS_VISIBLE it stays hidden
    // until Show; &state reaches ProgressProc as the create parameter.
    hwnd_ = ::CreateWindowExW(WS_EX_DLGMODALFRAME, kExportProgressClass, CaptionOf(preview).c_str(), kStyle,
                              (over.left + over.right - frame_width) / 2, (over.top + over.bottom - frame_height) / 2,
                              frame_width, frame_height, preview, nullptr, instance, &state);
    // If creation fails, bar_ stays null, and Show, Holds and Set then do nothing.
    if (!hwnd_) return;
    HWND label =
        ::CreateWindowExW(0, L"STATIC", text.c_str(), WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX | SS_ENDELLIPSIS,
                          margin, margin, width - 2 * margin, text_height, hwnd_,
                          reinterpret_cast<HMENU>(static_cast<INT_PTR>(kProgressTextId)), instance, nullptr);
    bar_ = ::CreateWindowExW(0, PROGRESS_CLASSW, nullptr, WS_CHILD | WS_VISIBLE, margin,
                             margin + text_height + scaled(8), width - 2 * margin, bar_height, hwnd_,
                             reinterpret_cast<HMENU>(static_cast<INT_PTR>(kProgressBarId)), instance, nullptr);
    ::SendMessageW(bar_, PBM_SETRANGE32, 0, kProgressSteps);
    HWND cancel = ::CreateWindowExW(0, L"BUTTON", Shown(Msg(MessageId::ExportCancelButton)).c_str(),
                                    WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, (width - button_width) / 2,
                                    client_height - margin - button_height, button_width, button_height, hwnd_,
                                    reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDCANCEL)), instance, nullptr);
    // Only the label and the button get the font; the bar shows no text.
    for (HWND child : {label, cancel}) ::SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  }
  ~ProgressWindow() {
    if (hwnd_) ::DestroyWindow(hwnd_);
  }
  ProgressWindow(const ProgressWindow&) = delete;
  ProgressWindow& operator=(const ProgressWindow&) = delete;

  void Show() {
    // Focus goes to Cancel the first time the window appears, so Enter or Space cancels.
    if (!hwnd_ || ::IsWindowVisible(hwnd_)) return;
    ::ShowWindow(hwnd_, SW_SHOWNORMAL);
    ::SetFocus(::GetDlgItem(hwnd_, IDCANCEL));
  }
  // A message for the window or one of its controls.
  bool Holds(HWND hwnd) const { return hwnd_ && (hwnd == hwnd_ || ::IsChild(hwnd_, hwnd)); }
  void Set(int step) {
    if (bar_) ::SendMessageW(bar_, PBM_SETPOS, static_cast<WPARAM>(step), 0);
  }

 private:
  HWND hwnd_ = nullptr;
  HWND bar_ = nullptr;
};

// Moves the bar on and answers the windows' messages between blocks, so that the
// cancel button (and every other window of the program) keeps answering.
class ProgressObserver final : public ExportObserver {
 public:
  ProgressObserver(ProgressWindow& window, ExportState& state)
      : window_(window), state_(state), started_(std::chrono::steady_clock::now()) {}
  void Progress(std::int64_t done, std::int64_t total) override {
    // The window shows only once 500 ms have passed since the observer was made, so short exports
    // never show it.
    if (std::chrono::steady_clock::now() - started_ >= kProgressDelay) window_.Show();
    // 250 done of 1000 gives step 250. A total of 0 is taken as 1, so the division never divides
    // by zero.
    window_.Set(static_cast<int>(done * kProgressSteps / std::max<std::int64_t>(total, 1)));
    MSG message;
    // All of the thread's messages are pumped here, not only those of the progress window.
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      if (message.message == WM_QUIT) {
        // The program is ending: the export stops and the loop that ends it hears it again.
        state_.stop = true;
        ::PostQuitMessage(static_cast<int>(message.wParam));
        break;
      }
      // Esc counts only in the progress window or its controls, and it is consumed there.
      if (message.message == WM_KEYDOWN && message.wParam == VK_ESCAPE && window_.Holds(message.hwnd)) {
        state_.stop = true;  // Esc cancels, as in a dialog
        continue;
      }
      ::TranslateMessage(&message);
      ::DispatchMessageW(&message);
    }
  }
  bool StopRequested() override { return state_.stop; }

 private:
  ProgressWindow& window_;
  ExportState& state_;
  std::chrono::steady_clock::time_point started_;
};

}  // namespace

void ExportFromPreview(HWND preview, HWND button, const std::filesystem::path& source,
                       std::optional<std::pair<double, double>> seconds, ExportState& state) {
  // A second click can arrive while Progress pumps messages; the running flag turns it away.
  if (state.running) return;
  // Running from the dialog to the last message: a preview closed or gone with its
  // owner meanwhile waits for this to return.
  state = ExportState{true, false};
  // The guard clears running on every return, including the early ones.
  struct Ended {
    ExportState& state;
    ~Ended() { state.running = false; }
  } ended{state};
  ::EnableWindow(button, FALSE);
  const auto choice = AskForExportFile(preview, SuggestedExportPath(source));
  // stop may have been set while the dialog ran, for instance by the preview closing.
  if (!choice || state.stop) {
    ::EnableWindow(button, TRUE);
    return;
  }

  ExportRequest request;
  request.source = source;
  request.output = choice->path;
  request.format = choice->format;
  // Without seconds, the request keeps its own bounds, which the header calls all samples.
  if (seconds) {
    request.from_seconds = seconds->first;
    request.to_seconds = seconds->second;
  }
  // The lambda's scope destroys the progress window before any message box appears.
  Result<ExportSummary> exported = [&] {
    // The progress window uses the export button's font.
    const auto font = reinterpret_cast<HFONT>(::SendMessageW(button, WM_GETFONT, 0, 0));
    ProgressWindow progress(preview, font, Shown(Msg(MessageId::ExportProgress, DisplayPath(choice->path.filename()))),
                            state);
    ProgressObserver observer(progress, state);
    return memmerge::ExportRecording(request, observer);
  }();
  ::EnableWindow(button, TRUE);
  // The preview may have been destroyed while messages were pumped; then nothing is told.
  if (!::IsWindow(preview)) return;  // gone with its owner meanwhile
  const std::wstring caption = CaptionOf(preview);
  if (exported) {
    ::MessageBoxW(preview, Shown(Msg(MessageId::ExportWritten, DisplayPath(exported->output))).c_str(), caption.c_str(),
                  MB_OK | MB_ICONINFORMATION);
  } else if (exported.error().kind != ErrorKind::Cancelled) {
    ::MessageBoxW(preview, Shown(Msg(MessageId::CannotExport, exported.error().message)).c_str(), caption.c_str(),
                  MB_OK | MB_ICONWARNING);
  }
}

}  // namespace memmerge::ui::win32
