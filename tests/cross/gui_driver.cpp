// gui_driver: drives memmerge-gui.exe from outside, as a user would, through the
// system's own messages.
//
//   gui_driver GUI.exe MEMMERGE.exe          the smoke test, in demo recordings that
//                                            MEMMERGE.exe writes: the About message over
//                                            the visible window, its text, OK, the window
//                                            with its controls where the table puts them,
//                                            a file chosen, its preview and its export
//                                            through the save dialog, the preview's
//                                            zoom, cursors and readout and the export
//                                            of the cursors' or the shown window; a file held open
//                                            by another program named when its folder
//                                            is opened with Enter, a failing run's
//                                            report, a preview over the end button
//                                            whose save dialog starts in the
//                                            recording's folder; "終　　了", exit
//                                            status 0
//   gui_driver GUI.exe --shot OUT.bmp DIR    the picture: the window started in
//                                            DIR/master, the slave side moved to
//                                            DIR/slave, a file chosen on each side, a
//                                            merge into DIR/out, then the window captured
//                                            (the About message into OUT.about.bmp and
//                                            the merged file's preview into
//                                            OUT.preview.bmp beside it, zoomed with
//                                            both cursors set into
//                                            OUT.preview-cursors.bmp, and the report
//                                            of a second run into DIR/gone, which is
//                                            not there, into OUT.report.bmp)
//
// Prints what it checks; exits 0 when everything held, 1 otherwise.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "ui/about_text.h"
#include "ui/form01_layout.h"
#include "ui/win32/form01_window.h"
#include "ui/win32/run_report_window.h"
#include "ui/win32/waveform_window.h"
#include "ui/win32/wide_text.h"
#include "ui/window_icon.h"

namespace {

using memmerge::ui::ControlId;
using memmerge::ui::ControlName;
using memmerge::ui::win32::ControlWindowId;
using memmerge::ui::win32::Utf8;
using memmerge::ui::win32::Wide;

constexpr auto kPatience = std::chrono::seconds(60);

int failures = 0;

void Check(bool held, const std::string& what) {
  std::printf("%s %s\n", held ? "ok  " : "FAIL", what.c_str());
  std::fflush(stdout);
  if (!held) ++failures;
}

// Polls until found gives something, or until patience runs out.
template <class T>
T WaitFor(const std::function<T()>& found, std::chrono::milliseconds patience = kPatience) {
  const auto until = std::chrono::steady_clock::now() + patience;
  for (;;) {
    if (T value = found()) return value;
    if (std::chrono::steady_clock::now() > until) return T{};
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

std::wstring TextOf(HWND hwnd) {
  std::wstring text(static_cast<std::size_t>(::GetWindowTextLengthW(hwnd)) + 1, L'\0');
  text.resize(static_cast<std::size_t>(::GetWindowTextW(hwnd, text.data(), static_cast<int>(text.size()))));
  return text;
}

// The entry a drop-down list shows: its window text is not the entry's in another
// process.
std::wstring ChosenText(HWND combo) {
  const LRESULT chosen = ::SendMessageW(combo, CB_GETCURSEL, 0, 0);
  if (chosen < 0) return {};
  std::wstring item(static_cast<std::size_t>(::SendMessageW(combo, CB_GETLBTEXTLEN, chosen, 0)) + 1, L'\0');
  item.resize(
      static_cast<std::size_t>(::SendMessageW(combo, CB_GETLBTEXT, chosen, reinterpret_cast<LPARAM>(item.data()))));
  return item;
}

std::wstring ClassOf(HWND hwnd) {
  wchar_t name[256] = {};
  ::GetClassNameW(hwnd, name, 256);
  return name;
}

// The top-level window of the process with that class, visible.
HWND TopWindowOf(DWORD process, const wchar_t* window_class) {
  struct Search {
    DWORD process;
    const wchar_t* window_class;
    HWND found;
  } search{process, window_class, nullptr};
  ::EnumWindows(
      [](HWND hwnd, LPARAM data) -> BOOL {
        auto& s = *reinterpret_cast<Search*>(data);
        DWORD owner = 0;
        ::GetWindowThreadProcessId(hwnd, &owner);
        if (owner != s.process || !::IsWindowVisible(hwnd) || ClassOf(hwnd) != s.window_class) return TRUE;
        s.found = hwnd;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

std::vector<HWND> Children(HWND parent) {
  std::vector<HWND> children;
  ::EnumChildWindows(
      parent,
      [](HWND hwnd, LPARAM data) -> BOOL {
        reinterpret_cast<std::vector<HWND>*>(data)->push_back(hwnd);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&children));
  return children;
}

HWND ChildWithText(HWND parent, const std::wstring& text) {
  for (HWND child : Children(parent)) {
    if (TextOf(child) == text) return child;
  }
  return nullptr;
}

HWND Control(HWND window, ControlName name, std::optional<int> index = {}) {
  return ::GetDlgItem(window, ControlWindowId(ControlId{name, index}));
}

bool WriteBitmap(HWND window, const std::wstring& out);
void ChooseFirstFile(HWND window, HWND list);

// The visible dialog-class windows of the process.
std::vector<HWND> DialogsOf(DWORD process) {
  struct Search {
    DWORD process;
    std::vector<HWND> found;
  } search{process, {}};
  ::EnumWindows(
      [](HWND hwnd, LPARAM data) -> BOOL {
        auto& s = *reinterpret_cast<Search*>(data);
        DWORD owner = 0;
        ::GetWindowThreadProcessId(hwnd, &owner);
        if (owner == s.process && ::IsWindowVisible(hwnd) && ClassOf(hwnd) == L"#32770") s.found.push_back(hwnd);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// The visible dialog-class window of the process with that title.
HWND DialogTitled(DWORD process, const std::wstring& title) {
  struct Search {
    DWORD process;
    const std::wstring& title;
    HWND found;
  } search{process, title, nullptr};
  ::EnumWindows(
      [](HWND hwnd, LPARAM data) -> BOOL {
        auto& s = *reinterpret_cast<Search*>(data);
        DWORD owner = 0;
        ::GetWindowThreadProcessId(hwnd, &owner);
        if (owner != s.process || !::IsWindowVisible(hwnd) || ClassOf(hwnd) != L"#32770" || TextOf(hwnd) != s.title) {
          return TRUE;
        }
        s.found = hwnd;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// The preview's export button, the real save dialog given a name without extension,
// the message naming the file written, and the file: a CSV file with its header row.
void CheckExport(DWORD process, HWND preview, const std::filesystem::path& directory) {
  HWND button = ::GetDlgItem(preview, memmerge::ui::win32::kExportButtonId);
  Check(button && ClassOf(button) == L"Button" && TextOf(button) == L"書き出し…", "the preview's export button");
  if (!button) return;
  RECT button_place{};
  RECT client{};
  ::GetWindowRect(button, &button_place);
  ::MapWindowPoints(nullptr, preview, reinterpret_cast<POINT*>(&button_place), 2);
  ::GetClientRect(preview, &client);
  Check(button_place.top >= 0 && button_place.top < client.bottom / 4 && button_place.right <= client.right &&
            button_place.right > client.right * 3 / 4,
        "the export button stands at the right end of the row above the picture");
  ::PostMessageW(button, BM_CLICK, 0, 0);
  HWND dialog = WaitFor<HWND>([&] { return DialogTitled(process, L"波形の書き出し"); });
  Check(dialog != nullptr, "the export button opens the save dialog titled in Japanese");
  if (!dialog) return;
  // The file name's box is the one that holds the suggested name, asked for with
  // WM_GETTEXT: GetWindowText does not read another process's edit control.
  const auto content = [](HWND edit) {
    wchar_t text[MAX_PATH] = {};
    ::SendMessageW(edit, WM_GETTEXT, MAX_PATH, reinterpret_cast<LPARAM>(text));
    return std::wstring(text);
  };
  HWND name = WaitFor<HWND>(
      [&]() -> HWND {
        for (HWND child : Children(dialog)) {
          if (ClassOf(child) == L"Edit" && content(child) == L"WAVE0001.csv") return child;
        }
        return nullptr;
      },
      std::chrono::seconds(10));
  Check(name != nullptr, "the save dialog suggests the recording's name with .csv");
  bool offers_csv = false;
  for (HWND child : Children(dialog)) {
    if (ClassOf(child) != L"ComboBox") continue;
    const auto count = ::SendMessageW(child, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
      std::wstring item(static_cast<std::size_t>(::SendMessageW(child, CB_GETLBTEXTLEN, i, 0)) + 1, L'\0');
      item.resize(
          static_cast<std::size_t>(::SendMessageW(child, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(item.data()))));
      if (item == L"CSV ファイル (*.csv)") offers_csv = true;
    }
  }
  Check(offers_csv, "the save dialog offers CSV files");
  const std::filesystem::path written = directory / L"書き出し";
  if (name) ::SendMessageW(name, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(written.c_str()));
  ::PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                 reinterpret_cast<LPARAM>(::GetDlgItem(dialog, IDOK)));
  Check(WaitFor<bool>([&] { return !::IsWindow(dialog); }), "the save dialog closes on OK");
  const std::filesystem::path expected = directory / L"書き出し.csv";
  HWND result = WaitFor<HWND>([&] { return DialogTitled(process, L"波形表示 - WAVE0001.MEM"); });
  Check(result != nullptr, "a message over the preview tells the result");
  if (!result) return;
  bool names_file = false;
  for (HWND child : Children(result)) {
    const std::wstring text = TextOf(child);
    if (text.find(L"書き出し.csv") != std::wstring::npos && text.find(L"に書き出しました") != std::wstring::npos) {
      names_file = true;
    }
  }
  Check(names_file, "the message names the file written, in Japanese");
  Check(::GetWindow(result, GW_OWNER) == preview, "the message belongs to the preview");
  ::PostMessageW(result, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  Check(WaitFor<bool>([&] { return !::IsWindow(result); }), "OK closes the message");
  std::ifstream csv(expected, std::ios::binary);
  std::string header;
  std::getline(csv, header);
  Check(header.rfind("time [s]", 0) == 0, "the CSV file written with the extension added, its header row first");
  Check(::IsWindowEnabled(button) != FALSE, "the export button is enabled again");

  // The recording itself as the output: past the overwrite question, the reason in
  // Japanese, the recording untouched.
  const std::filesystem::path recording = directory / L"WAVE0001.MEM";
  const auto size_before = std::filesystem::file_size(recording);
  ::PostMessageW(button, BM_CLICK, 0, 0);
  dialog = WaitFor<HWND>([&] { return DialogTitled(process, L"波形の書き出し"); });
  name = dialog ? WaitFor<HWND>(
                      [&]() -> HWND {
                        for (HWND child : Children(dialog)) {
                          if (ClassOf(child) == L"Edit" && content(child) == L"WAVE0001.csv") return child;
                        }
                        return nullptr;
                      },
                      std::chrono::seconds(10))
                : nullptr;
  Check(name != nullptr, "the save dialog opens again");
  if (!name) return;
  ::SendMessageW(name, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(recording.c_str()));
  ::PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                 reinterpret_cast<LPARAM>(::GetDlgItem(dialog, IDOK)));
  // The dialog's own question whether to replace the file, then the window's message.
  HWND refused = WaitFor<HWND>([&]() -> HWND {
    HWND box = DialogTitled(process, L"波形表示 - WAVE0001.MEM");
    if (box) return box;
    for (HWND question : DialogsOf(process)) {
      if (question != dialog) ::PostMessageW(question, WM_COMMAND, MAKEWPARAM(IDYES, BN_CLICKED), 0);
    }
    return nullptr;
  });
  Check(refused != nullptr, "a message over the preview tells why the export failed");
  if (!refused) return;
  bool gives_reason = false;
  for (HWND child : Children(refused)) {
    if (TextOf(child).find(L"書き出せませんでした") != std::wstring::npos) gives_reason = true;
  }
  Check(gives_reason, "the failure's message is in Japanese");
  ::PostMessageW(refused, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  Check(WaitFor<bool>([&] { return !::IsWindow(refused); }), "OK closes the failure's message");
  Check(std::filesystem::file_size(recording) == size_before, "the recording is untouched");
}

// The text of another process's control, asked for with WM_GETTEXT.
std::wstring ControlText(HWND control) {
  std::wstring text(static_cast<std::size_t>(::SendMessageW(control, WM_GETTEXTLENGTH, 0, 0)) + 1, L'\0');
  text.resize(static_cast<std::size_t>(
      ::SendMessageW(control, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()))));
  return text;
}

// A time as the readout writes it after caption ("Δt 1.2346 ms"), in seconds; unset
// when caption is not there or no time follows it.
std::optional<double> ReadoutSeconds(const std::wstring& text, const std::wstring& caption) {
  const std::size_t at = text.find(caption);
  if (at == std::wstring::npos) return std::nullopt;
  const wchar_t* start = text.c_str() + at + caption.size();
  wchar_t* end = nullptr;
  const double value = std::wcstod(start, &end);
  if (end == start || *end != L' ') return std::nullopt;
  const std::wstring rest(end + 1);
  const std::pair<const wchar_t*, double> units[] = {{L"ms", 1e-3}, {L"µs", 1e-6}, {L"ns", 1e-9}, {L"s", 1}};
  for (const auto& [unit, factor] : units) {
    if (rest.rfind(unit, 0) == 0) return value * factor;
  }
  return std::nullopt;
}

// The rows of a CSV file after its header.
std::vector<std::string> CsvRows(const std::filesystem::path& path) {
  std::ifstream csv(path, std::ios::binary);
  std::vector<std::string> rows;
  std::string line;
  std::getline(csv, line);
  while (std::getline(csv, line)) rows.push_back(line);
  return rows;
}

double RowTime(const std::string& row) { return std::strtod(row.c_str(), nullptr); }

// The export through the save dialog into written (a name without extension), the
// message that tells the result dismissed; whether it was written.
bool ExportInto(DWORD process, HWND button, const std::filesystem::path& written) {
  ::PostMessageW(button, BM_CLICK, 0, 0);
  HWND dialog = WaitFor<HWND>([&] { return DialogTitled(process, L"波形の書き出し"); });
  if (!dialog) return false;
  HWND name = WaitFor<HWND>(
      [&]() -> HWND {
        for (HWND child : Children(dialog)) {
          if (ClassOf(child) == L"Edit" && ControlText(child) == L"WAVE0001.csv") return child;
        }
        return nullptr;
      },
      std::chrono::seconds(10));
  if (!name) return false;
  ::SendMessageW(name, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(written.c_str()));
  ::PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                 reinterpret_cast<LPARAM>(::GetDlgItem(dialog, IDOK)));
  HWND result = WaitFor<HWND>([&] { return DialogTitled(process, L"波形表示 - WAVE0001.MEM"); });
  if (!result) return false;
  ::PostMessageW(result, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  WaitFor<bool>([&] { return !::IsWindow(result); });
  return true;
}

// The preview as an instrument, driven as a user drives it: clicks on the plot set the
// cursors A and B, and the readout (the window's hidden copy of what the picture
// writes) tells their times and what every channel reads; the wheel and + zoom, so
// that the same two clicks then lie closer in time by the zoom's factor; Home shows the
// whole record again, an arrow moves the window, Esc clears the cursors; the export of
// the cursors' window writes exactly the whole export's rows from A to B; a drag with
// the right button or Ctrl zooms into what it covers.
void CheckInstrument(DWORD process, HWND preview, const std::filesystem::path& directory) {
  namespace win32 = memmerge::ui::win32;
  HWND readout = ::GetDlgItem(preview, win32::kReadoutId);
  Check(readout != nullptr && ControlText(readout).empty(), "the preview's readout, empty without cursors");
  for (const auto& [id, caption] :
       {std::pair{win32::kShowAllButtonId, L"全体表示"}, std::pair{win32::kZoomInButtonId, L"拡大"},
        std::pair{win32::kZoomOutButtonId, L"縮小"}, std::pair{win32::kCommonScaleId, L"共通スケール"}}) {
    HWND control = ::GetDlgItem(preview, id);
    Check(control && ::IsWindowVisible(control) && TextOf(control) == caption,
          "the preview's row offers " + Utf8(caption));
  }
  HWND scope = ::GetDlgItem(preview, win32::kExportScopeId);
  Check(scope && ::SendMessageW(scope, CB_GETCOUNT, 0, 0) == 3 && ::SendMessageW(scope, CB_GETCURSEL, 0, 0) == 0,
        "the export offers three spans, the whole record chosen");
  if (!readout || !scope) return;
  RECT client{};
  ::GetClientRect(preview, &client);
  const int y = client.bottom / 2;
  const int x1 = client.right * 2 / 5;
  const int x2 = client.right * 3 / 5;
  const auto click = [&](int x, WPARAM keys = 0) {
    ::SendMessageW(preview, WM_LBUTTONDOWN, MK_LBUTTON | keys, MAKELPARAM(x, y));
    ::SendMessageW(preview, WM_LBUTTONUP, keys, MAKELPARAM(x, y));
  };
  const auto key = [&](WPARAM virtual_key) { ::SendMessageW(preview, WM_KEYDOWN, virtual_key, 0); };
  // The two clicks' readout: the first line's times, and every line.
  struct Read {
    std::optional<double> a, b, delta;
    std::wstring text;
  };
  const auto measure = [&] {
    key(VK_ESCAPE);
    click(x1);
    click(x2);
    Read read;
    read.text = ControlText(readout);
    read.a = ReadoutSeconds(read.text, L"A ");
    read.b = ReadoutSeconds(read.text, L"B ");
    read.delta = ReadoutSeconds(read.text, L"Δt ");
    return read;
  };
  // The plot is known to the window once it has been drawn.
  Check(WaitFor<bool>([&] {
          key(VK_ESCAPE);
          click(x1);
          return ControlText(readout).rfind(L"カーソル A ", 0) == 0;
        }),
        "a click on the plot sets cursor A, and the readout says so");
  const Read whole = measure();
  Check(whole.a && whole.b && whole.delta && *whole.a < *whole.b && whole.text.find(L"1/Δt ") != std::wstring::npos,
        "a second click sets B: the readout gives A, B, Δt and 1/Δt: " + Utf8(whole.text));
  Check(whole.text.find(L"A点 ") != std::wstring::npos && whole.text.find(L"B点 ") != std::wstring::npos &&
            whole.text.find(L"最小 ") != std::wstring::npos && whole.text.find(L"実効値 ") != std::wstring::npos,
        "per channel the values at A and B and the measures between them, in Japanese");
  key(VK_ESCAPE);
  Check(ControlText(readout).empty(), "Esc clears the cursors");
  if (!whole.delta) return;

  // Four notches of the wheel (1.25 each) between the clicks, then + (2).
  POINT middle{(x1 + x2) / 2, y};
  ::ClientToScreen(preview, &middle);
  ::SendMessageW(preview, WM_MOUSEWHEEL, MAKEWPARAM(0, 4 * WHEEL_DELTA), MAKELPARAM(middle.x, middle.y));
  ::SendMessageW(preview, WM_CHAR, L'+', 0);
  const Read zoomed = measure();
  const double factor = std::pow(1.25, 4) * 2;
  Check(zoomed.delta && std::abs(*whole.delta / *zoomed.delta / factor - 1) < 0.02 && *zoomed.a > *whole.a &&
            *zoomed.b < *whole.b,
        "the wheel and + zoom in: the same clicks lie " + std::to_string(factor) + " times closer, inside the first");
  key(VK_RIGHT);
  const Read panned = measure();
  Check(panned.a && zoomed.a && *panned.a > *zoomed.a && std::abs(*panned.delta - *zoomed.delta) < 1e-3 * *zoomed.delta,
        "the right arrow moves the window to later times, keeping the zoom");
  key(VK_HOME);
  const Read home = measure();
  Check(home.text == whole.text, "Home shows the whole record again");

  // The export of the window between the cursors, beside the whole record's.
  const std::filesystem::path all = directory / L"記録全体";
  const std::filesystem::path between = directory / L"カーソル間";
  HWND button = ::GetDlgItem(preview, win32::kExportButtonId);
  Check(ExportInto(process, button, all), "the whole record exported");
  ::SendMessageW(scope, CB_SETCURSEL, 1, 0);
  Check(ExportInto(process, button, between), "the window between the cursors exported");
  const std::vector<std::string> rows = CsvRows(std::filesystem::path(all) += L".csv");
  const std::vector<std::string> cut = CsvRows(std::filesystem::path(between) += L".csv");
  const auto first = std::find(rows.begin(), rows.end(), cut.empty() ? std::string() : cut.front());
  const double step = rows.size() > 1 ? RowTime(rows[1]) - RowTime(rows[0]) : 0;
  Check(!cut.empty() && cut.size() < rows.size() && rows.end() - first >= static_cast<std::ptrdiff_t>(cut.size()) &&
            std::equal(cut.begin(), cut.end(), first),
        "the cursors' export writes " + std::to_string(cut.size()) + " rows, those of the whole record's");
  // Every sample from A to B, both included: the first at or after A, the last at or
  // before B (the readout's times are rounded to 5 digits).
  const double slack = 1e-4 * step;
  Check(!cut.empty() && home.a && home.b && RowTime(cut.front()) >= *home.a - slack &&
            RowTime(cut.front()) - step < *home.a + slack && RowTime(cut.back()) <= *home.b + slack &&
            RowTime(cut.back()) + step > *home.b - slack,
        "from the first sample at or after A to the last at or before B");

  // A drag with the right button, or with Ctrl, zooms into the time it covers: the
  // window shown, exported, runs from the time under its start to the time under its
  // end (give or take the samples of a column), and sets no cursor.
  const double per_column = *whole.delta / (x2 - x1);
  ::SendMessageW(scope, CB_SETCURSEL, 2, 0);
  const struct {
    UINT down, up;
    WPARAM keys;
    const wchar_t* name;
  } drags[] = {{WM_RBUTTONDOWN, WM_RBUTTONUP, MK_RBUTTON, L"右ドラッグ"},
               {WM_LBUTTONDOWN, WM_LBUTTONUP, MK_LBUTTON | MK_CONTROL, L"Ctrlドラッグ"}};
  for (const auto& drag : drags) {
    key(VK_HOME);
    key(VK_ESCAPE);
    ::SendMessageW(preview, drag.down, drag.keys, MAKELPARAM(x1, y));
    ::SendMessageW(preview, WM_MOUSEMOVE, drag.keys, MAKELPARAM((x1 + x2) / 2, y));
    ::SendMessageW(preview, WM_MOUSEMOVE, drag.keys, MAKELPARAM(x2, y));
    ::SendMessageW(preview, drag.up, drag.keys & MK_CONTROL, MAKELPARAM(x2, y));
    const std::filesystem::path shown = directory / drag.name;
    Check(ExportInto(process, button, shown) && ControlText(readout).empty(),
          Utf8(drag.name) + ": the window shown exported, no cursor set");
    const std::vector<std::string> seen = CsvRows(std::filesystem::path(shown) += L".csv");
    Check(!seen.empty() && std::abs(RowTime(seen.front()) - *whole.a) <= 2 * per_column &&
              std::abs(RowTime(seen.back()) - *whole.b) <= 2 * per_column,
          Utf8(drag.name) + ": the window shown runs from the drag's start to its end");
  }
  key(VK_HOME);
  ::SendMessageW(scope, CB_SETCURSEL, 0, 0);
}

// The About message over the window: its title and text, the window visible behind it.
// Captured into about_out when one is given.
HWND DismissAbout(DWORD process, const std::wstring& about_out = {}) {
  HWND about = WaitFor<HWND>([&] { return TopWindowOf(process, L"#32770"); });
  Check(about != nullptr, "the About message opens");
  if (!about) return nullptr;
  HWND window = TopWindowOf(process, memmerge::ui::win32::Form01Window::kClassName);
  Check(window != nullptr, "the window is visible behind the About message");
  Check(TextOf(about) == Wide(memmerge::ui::kAboutTitle), "the About message's title");
  // The message box's text lines are broken with CR LF where the model has a lone CR.
  std::wstring expected;
  for (const wchar_t c : Wide(memmerge::ui::AboutText())) {
    expected += c;
    if (c == L'\r') expected += L'\n';
  }
  Check(ChildWithText(about, expected) != nullptr, "the About message's text");
  Check(::GetWindow(about, GW_OWNER) == window, "the About message belongs to the window");
  if (!about_out.empty()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    Check(WriteBitmap(about, about_out), "the About message captured into " + Utf8(about_out));
  }
  ::PostMessageW(about, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  Check(WaitFor<bool>([&] { return !::IsWindow(about); }), "OK closes the About message");
  return window;
}

// Every control where the table puts it, in pixels at the window's dpi: a frame's
// controls at the frame's place plus their own. A label whose width follows its text
// keeps its top and the edge it keeps; a drive list is taller by the lines it drops.
void CheckPlaces(HWND window) {
  const double dpi = ::GetDpiForWindow(window);
  std::printf("     the window stands at %g dpi\n", dpi);
  std::size_t placed = 0;
  for (const auto& row : memmerge::ui::Form01Layout()) {
    HWND child = Control(window, row.id.name, row.id.index);
    if (!child) continue;
    memmerge::ui::PixelRect expected = memmerge::ui::PixelRectOf(row, dpi);
    if (row.container) {
      const auto outer = memmerge::ui::PixelRectOf(*memmerge::ui::FindLayout(*row.container), dpi);
      expected.left += outer.left;
      expected.top += outer.top;
    }
    RECT rect{};
    ::GetWindowRect(child, &rect);
    ::MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&rect), 2);
    const bool sized = row.auto_size == memmerge::ui::AutoSize::None;
    const bool same =
        rect.top == expected.top &&
        (row.auto_size == memmerge::ui::AutoSize::KeepRightEdge ? rect.right == expected.left + expected.width
                                                                : rect.left == expected.left) &&
        (!sized || rect.right - rect.left == expected.width) &&
        (!sized || row.kind() == memmerge::ui::ControlKind::DriveList ||
         row.kind() == memmerge::ui::ControlKind::ComboBox || rect.bottom - rect.top == expected.height);
    if (same) {
      ++placed;
    } else {
      std::printf("     %s at %ld,%ld %ldx%ld, the table says %d,%d %dx%d\n", row.display_name().c_str(), rect.left,
                  rect.top, rect.right - rect.left, rect.bottom - rect.top, expected.left, expected.top, expected.width,
                  expected.height);
    }
  }
  Check(placed == memmerge::ui::Form01Layout().size(), "every control where the table puts it");
  RECT client{};
  ::GetClientRect(window, &client);
  const auto& layout = memmerge::ui::Form01WindowLayout();
  const int width = memmerge::ui::TwipsToPixels(layout.client_width, dpi);
  const int height = memmerge::ui::TwipsToPixels(layout.client_height, dpi);
  if (client.right != width || client.bottom != height) {
    std::printf("     the client area is %ldx%ld, the table says %dx%d\n", client.right, client.bottom, width, height);
  }
  Check(client.right == width && client.bottom == height, "the client area as large as the table says");
}

// Whether a lies above b among their siblings.
bool Above(HWND a, HWND b) {
  for (HWND w = ::GetWindow(b, GW_HWNDPREV); w; w = ::GetWindow(w, GW_HWNDPREV)) {
    if (w == a) return true;
  }
  return false;
}

// The controls the Tab key stops at, in the order it walks them: the table's order; and
// the progress of a catalogue build over the range and count it covers.
void CheckStacking(HWND window) {
  std::vector<int> stops;
  for (HWND w = ::GetWindow(window, GW_CHILD); w; w = ::GetWindow(w, GW_HWNDNEXT)) {
    if (::GetWindowLongPtrW(w, GWL_STYLE) & WS_TABSTOP) stops.push_back(::GetDlgCtrlID(w));
  }
  const bool in_order = !stops.empty() && std::is_sorted(stops.begin(), stops.end());
  if (!in_order) {
    std::printf("     the Tab key stops at");
    for (const int id : stops) std::printf(" %d", id);
    std::printf("\n");
  }
  Check(in_order, "the Tab key walks the table's order");
  bool covered = true;
  for (int s = 0; s < 2; ++s) {
    for (int k = 0; k < 3; ++k) {
      covered =
          covered && Above(Control(window, ControlName::Label41, s), Control(window, ControlName::Label36, 3 * s + k));
    }
    covered = covered && Above(Control(window, ControlName::Label36, 3 * s), Control(window, ControlName::Frame13, s));
  }
  Check(covered, "a catalogue's progress lies over its range and count, every control over its frame");
}

// Every label the table boxes has a thin border of one pixel each side, drawn on the
// screen in the text's colour: the system's own frame colour is a pale grey under
// wine's light theme, hardly seen against a label's cyan.
void CheckBorders(HWND window) {
  ::RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
  std::size_t boxed = 0;
  std::size_t drawn = 0;
  for (const auto& row : memmerge::ui::Form01Layout()) {
    if (!row.border) continue;
    ++boxed;
    HWND child = Control(window, row.id.name, row.id.index);
    if (!child) continue;
    RECT outer{};
    RECT inner{};
    ::GetWindowRect(child, &outer);
    ::GetClientRect(child, &inner);
    // Inside the border the text keeps two pixels of air (at 96 dpi) left and right,
    // where the label is wide enough to keep any room for its text.
    const int air = ::MulDiv(2, static_cast<int>(::GetDpiForWindow(child)), 96);
    const int inside = outer.right - outer.left - 2;
    const bool thin = (::GetWindowLongPtrW(child, GWL_STYLE) & WS_BORDER) != 0 &&
                      inner.right == inside - (inside > 2 * air ? 2 * air : 0) &&
                      outer.bottom - outer.top - inner.bottom == 2;
    const COLORREF expected = row.fore_colour ? RGB(row.fore_colour->red, row.fore_colour->green, row.fore_colour->blue)
                                              : ::GetSysColor(COLOR_WINDOWTEXT);
    // The middle of the left and bottom edges (an invert box covers a range's right
    // edge, a caption may touch the top), after the whole window has painted again,
    // the frames beneath the labels too: a hidden label leaves nothing to look at.
    const bool seen = !::IsWindowVisible(child) ||
                      WaitFor<bool>(
                          [&] {
                            const int middle_x = (outer.left + outer.right) / 2;
                            const int middle_y = (outer.top + outer.bottom) / 2;
                            const POINT edges[] = {{outer.left, middle_y}, {middle_x, outer.bottom - 1}};
                            HDC screen = ::GetDC(nullptr);
                            const bool all = std::all_of(std::begin(edges), std::end(edges), [&](const POINT& p) {
                              return ::GetPixel(screen, p.x, p.y) == expected;
                            });
                            ::ReleaseDC(nullptr, screen);
                            return all;
                          },
                          std::chrono::seconds(2));
    if (thin && seen) {
      ++drawn;
    } else {
      std::printf("     %s: %s\n", row.display_name().c_str(),
                  thin ? "its border not drawn in the text's colour" : "no thin border of one pixel");
    }
  }
  std::printf("     the system's thin border colour is %06lx\n",
              static_cast<unsigned long>(::GetSysColor(COLOR_WINDOWFRAME)));
  Check(boxed > 0 && drawn == boxed, "every boxed label inside a single line in its text's colour");
}

// The program's icon, as Explorer shows it, is the window's: its first icon resource
// holds WindowIcon() pixel for pixel, 32 bits each, from the bottom row up.
void CheckProgramIcon(const std::wstring& program) {
  HMODULE module =
      ::LoadLibraryExW(program.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  HRSRC group = module ? ::FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(14)) : nullptr;
  HRSRC found = module ? ::FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(3)) : nullptr;
  const auto* bits = found ? static_cast<const std::uint8_t*>(::LockResource(::LoadResource(module, found))) : nullptr;
  constexpr int kSize = memmerge::ui::IconImage::kSize;
  bool same = group && bits && ::SizeofResource(module, found) >= 40 + kSize * kSize * 4;
  for (int y = 0; same && y < kSize; ++y) {
    for (int x = 0; same && x < kSize; ++x) {
      const std::uint8_t* pixel = bits + 40 + ((kSize - 1 - y) * kSize + x) * 4;
      const memmerge::ui::Rgb rgb = memmerge::ui::WindowIcon().ColourAt(x, y);
      same = pixel[0] == rgb.blue && pixel[1] == rgb.green && pixel[2] == rgb.red && pixel[3] == 0xFF;
    }
  }
  Check(same, "the program's icon is the window's");
  if (module) ::FreeLibrary(module);
}

bool OpenDirectory(HWND window, HWND list, const std::wstring& name);

// Whether the preview stands over the window's end button.
bool OverEndButton(HWND preview, HWND window) {
  RECT place{};
  RECT exit{};
  ::GetWindowRect(preview, &place);
  ::GetWindowRect(Control(window, ControlName::Command5), &exit);
  const POINT middle{(exit.left + exit.right) / 2, (exit.top + exit.bottom) / 2};
  return ::PtInRect(&place, middle) != FALSE;
}

// A file of the slave folder that another program holds open while the window reads the
// folder, opened with Enter on its line: the status line names it and why. A run into a
// folder that does not exist then fails every pair: its report lists them and the file.
// A slave recording's preview opens over the end button, and its save dialog saves a
// bare name beside the recording.
void CheckRunReport(DWORD process, HWND window, const std::filesystem::path& demo) {
  const std::filesystem::path held = demo / L"slave" / L"HELD.MEM";
  HANDLE holder = ::CreateFileW(held.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
  Check(holder != INVALID_HANDLE_VALUE, "a slave file held open by this program");
  HWND directories = Control(window, ControlName::Dir1, 1);
  HWND files = Control(window, ControlName::File1, 1);
  Check(OpenDirectory(window, directories, demo.filename().wstring()), "the slave side goes up to the demo's folder");
  const bool found = WaitFor<bool>([&] {
    const LRESULT line =
        ::SendMessageW(directories, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(L"slave"));
    if (line < 0) return false;
    ::SendMessageW(directories, LB_SETCURSEL, static_cast<WPARAM>(line), 0);
    return true;
  });
  if (found) ::PostMessageW(directories, WM_KEYDOWN, VK_RETURN, 0);
  Check(found && WaitFor<bool>([&] {
          return ::SendMessageW(files, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                reinterpret_cast<LPARAM>(L"HELD.MEM")) >= 0;
        }),
        "Enter on a directory's line opens it");
  const std::wstring status = TextOf(Control(window, ControlName::StatusLine));
  Check(status.find(L"読めませんでした") != std::wstring::npos && status.find(L"HELD.MEM") != std::wstring::npos &&
            status.find(L"ファイルは別のプログラムで使用中です") != std::wstring::npos,
        "the status line names the file held open and why: " + Utf8(status));

  // Both catalogues, as the refresh button builds them; the prefix typed into a folder
  // that does not exist.
  ::SendMessageW(Control(window, ControlName::Command1), BM_CLICK, 0, 0);
  const std::wstring prefix = (demo / L"無い" / L"Σ").wstring();
  ::SendMessageW(Control(window, ControlName::Text1), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(prefix.c_str()));
  ::PostMessageW(Control(window, ControlName::Command4), BM_CLICK, 0, 0);
  HWND report = WaitFor<HWND>([&] { return TopWindowOf(process, memmerge::ui::win32::kRunReportClass); });
  Check(
      report != nullptr && TextOf(report) == L"変換結果",
      "a failing run ends with its report; the status line: " + Utf8(TextOf(Control(window, ControlName::StatusLine))) +
          ", the start button " + (::IsWindowEnabled(Control(window, ControlName::Command4)) ? "enabled" : "disabled"));
  if (report) {
    HWND text = ::GetDlgItem(report, memmerge::ui::win32::kRunReportTextId);
    std::wstring lines(static_cast<std::size_t>(::SendMessageW(text, WM_GETTEXTLENGTH, 0, 0)) + 1, L'\0');
    lines.resize(static_cast<std::size_t>(
        ::SendMessageW(text, WM_GETTEXT, lines.size(), reinterpret_cast<LPARAM>(lines.data()))));
    std::size_t failed = 0;
    for (std::size_t at = lines.find(L"\r\n合成失敗: WAVE000"); at != std::wstring::npos;
         at = lines.find(L"\r\n合成失敗: WAVE000", at + 1)) {
      ++failed;
    }
    Check(lines.rfind(L"変換終了: 合成 0 件、相手なし 1 件、失敗 3 件\r\n", 0) == 0 && failed == 3 &&
              lines.find(L"\r\n読めなかったファイル: ") != std::wstring::npos &&
              lines.find(L"HELD.MEM: 開けません: ファイルは別のプログラムで使用中です") != std::wstring::npos,
          "the report lists every failed pair and the file not read, one a line");
    Check(::GetWindow(report, GW_OWNER) == window, "the report belongs to the window");
    ::PostMessageW(report, WM_COMMAND, MAKEWPARAM(memmerge::ui::win32::kRunReportCloseId, BN_CLICKED), 0);
    Check(WaitFor<bool>([&] { return !::IsWindow(report); }), "OK closes the report");
  }
  if (holder != INVALID_HANDLE_VALUE) ::CloseHandle(holder);

  // A slave recording: its folder is not the window's current directory.
  const LRESULT line =
      ::SendMessageW(files, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(L"WAVE0002.MEM"));
  ::SendMessageW(files, LB_SETCURSEL, static_cast<WPARAM>(line), 0);
  ::SendMessageW(window, WM_COMMAND, MAKEWPARAM(::GetDlgCtrlID(files), LBN_DBLCLK), reinterpret_cast<LPARAM>(files));
  HWND preview = WaitFor<HWND>([&] { return TopWindowOf(process, memmerge::ui::win32::kWaveformWindowClass); });
  Check(preview != nullptr && OverEndButton(preview, window), "the slave file's preview opens over the end button");
  if (!preview) return;
  ::PostMessageW(::GetDlgItem(preview, memmerge::ui::win32::kExportButtonId), BM_CLICK, 0, 0);
  HWND dialog = WaitFor<HWND>([&] { return DialogTitled(process, L"波形の書き出し"); });
  HWND name = dialog ? WaitFor<HWND>(
                           [&]() -> HWND {
                             for (HWND child : Children(dialog)) {
                               wchar_t content[MAX_PATH] = {};
                               ::SendMessageW(child, WM_GETTEXT, MAX_PATH, reinterpret_cast<LPARAM>(content));
                               if (ClassOf(child) == L"Edit" && std::wstring(content) == L"WAVE0002.csv") return child;
                             }
                             return nullptr;
                           },
                           std::chrono::seconds(10))
                     : nullptr;
  Check(name != nullptr, "the save dialog opens with the recording's name");
  if (name) {
    ::SendMessageW(name, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"beside"));
    ::PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                   reinterpret_cast<LPARAM>(::GetDlgItem(dialog, IDOK)));
    HWND result = WaitFor<HWND>([&] { return DialogTitled(process, L"波形表示 - WAVE0002.MEM"); });
    Check(std::filesystem::exists(demo / L"slave" / L"beside.csv"),
          "a bare name in the save dialog lands in the recording's folder");
    if (result) ::PostMessageW(result, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  }
  ::PostMessageW(preview, WM_CLOSE, 0, 0);
  Check(WaitFor<bool>([&] { return !::IsWindow(preview); }), "the slave file's preview closes");
}

void SmokeTest(const PROCESS_INFORMATION& started, const std::filesystem::path& demo) {
  HWND window = DismissAbout(started.dwProcessId);
  if (!window) return;
  Check(TextOf(window) == Wide(memmerge::ui::Form01WindowLayout().caption), "the window's title");
  const std::vector<HWND> children = Children(window);
  std::size_t controls = 0;
  for (const auto& row : memmerge::ui::Form01Layout()) {
    HWND child = Control(window, row.id.name, row.id.index);
    const bool combo = row.kind() == memmerge::ui::ControlKind::ComboBox;
    if (child && (row.caption.empty() || row.kind() == memmerge::ui::ControlKind::TextBox ||
                  (combo ? ChosenText(child) : TextOf(child)) == Wide(row.caption))) {
      ++controls;
    } else {
      std::printf("     missing or other caption: %s\n", row.display_name().c_str());
    }
  }
  Check(controls == memmerge::ui::Form01Layout().size(), "every control of the table, with its caption");
  CheckPlaces(window);
  CheckStacking(window);
  CheckBorders(window);
  HWND drives = Control(window, ControlName::Drive1, 0);
  Check(drives && ClassOf(drives) == L"ComboBox" && ::SendMessageW(drives, CB_GETCOUNT, 0, 0) > 0 &&
            ::SendMessageW(drives, CB_GETCURSEL, 0, 0) >= 0,
        "the drive list offers the drives, one chosen");
  HWND directories = Control(window, ControlName::Dir1, 1);
  Check(directories && ClassOf(directories) == L"ListBox" && ::SendMessageW(directories, LB_GETCOUNT, 0, 0) > 0,
        "the directory list shows the way to the current directory");
  // A file chosen in the master's list shows in the side; a double click opens its
  // preview, which closes again.
  HWND files = Control(window, ControlName::File1, 0);
  ChooseFirstFile(window, files);
  Check(TextOf(Control(window, ControlName::InFileName, 0)) == L"WAVE0001.MEM" &&
            TextOf(Control(window, ControlName::Label28, 0)) != L"----",
        "a file chosen in the list shows in the side's panel");
  ::SendMessageW(window, WM_COMMAND, MAKEWPARAM(::GetDlgCtrlID(files), LBN_DBLCLK), reinterpret_cast<LPARAM>(files));
  HWND preview =
      WaitFor<HWND>([&] { return TopWindowOf(started.dwProcessId, memmerge::ui::win32::kWaveformWindowClass); });
  Check(preview && TextOf(preview) == L"波形表示 - WAVE0001.MEM", "a double click opens the file's preview");
  if (preview) {
    CheckExport(started.dwProcessId, preview, demo);
    CheckInstrument(started.dwProcessId, preview, demo);
    ::PostMessageW(preview, WM_CLOSE, 0, 0);
    Check(WaitFor<bool>([&] { return !::IsWindow(preview); }), "the preview closes");
  }
  CheckRunReport(started.dwProcessId, window, demo.parent_path());
  HWND exit = ChildWithText(window, L"終　　了");
  Check(exit != nullptr, "the end button");
  if (!exit) return;
  ::PostMessageW(exit, BM_CLICK, 0, 0);
  Check(::WaitForSingleObject(started.hProcess, 20000) == WAIT_OBJECT_0, "the program ends on the end button");
  DWORD status = 1;
  ::GetExitCodeProcess(started.hProcess, &status);
  Check(status == 0, "with exit status 0");
}

// Double-clicks the line of a directory list that reads name.
bool OpenDirectory(HWND window, HWND list, const std::wstring& name) {
  const LRESULT line =
      ::SendMessageW(list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(name.c_str()));
  if (line < 0) return false;
  ::SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(line), 0);
  ::SendMessageW(window, WM_COMMAND, MAKEWPARAM(::GetDlgCtrlID(list), LBN_DBLCLK), reinterpret_cast<LPARAM>(list));
  return true;
}

// Clicks the first line of a file list.
void ChooseFirstFile(HWND window, HWND list) {
  ::SendMessageW(list, LB_SETCURSEL, 0, 0);
  ::SendMessageW(window, WM_COMMAND, MAKEWPARAM(::GetDlgCtrlID(list), LBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
}

bool WriteBitmap(HWND window, const std::wstring& out) {
  RECT rect{};
  ::GetWindowRect(window, &rect);
  const int width = rect.right - rect.left;
  const int height = rect.bottom - rect.top;
  HDC screen = ::GetDC(nullptr);
  HDC memory = ::CreateCompatibleDC(screen);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = height;  // bottom-up, as a BMP file stores it
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP bitmap = ::CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = ::SelectObject(memory, bitmap);
  ::BitBlt(memory, 0, 0, width, height, screen, rect.left, rect.top, SRCCOPY);
  ::GdiFlush();
  const DWORD stride = static_cast<DWORD>((width * 3 + 3) & ~3);
  const DWORD image_size = stride * static_cast<DWORD>(height);
  BITMAPFILEHEADER file{};
  file.bfType = 0x4D42;
  file.bfOffBits = sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER);
  file.bfSize = file.bfOffBits + image_size;
  info.bmiHeader.biSizeImage = image_size;
  bool written = false;
  HANDLE handle = ::CreateFileW(out.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle != INVALID_HANDLE_VALUE) {
    DWORD done = 0;
    written = ::WriteFile(handle, &file, sizeof(file), &done, nullptr) &&
              ::WriteFile(handle, &info.bmiHeader, sizeof(info.bmiHeader), &done, nullptr) &&
              ::WriteFile(handle, bits, image_size, &done, nullptr);
    ::CloseHandle(handle);
  }
  ::SelectObject(memory, old);
  ::DeleteObject(bitmap);
  ::DeleteDC(memory);
  ::ReleaseDC(nullptr, screen);
  return written;
}

void Screenshot(const PROCESS_INFORMATION& started, const std::wstring& out, const std::wstring& demo) {
  HWND window = DismissAbout(started.dwProcessId, out + L".about.bmp");
  if (!window) return;
  const std::wstring demo_name = std::filesystem::path(demo).filename().wstring();
  HWND slave_directories = Control(window, ControlName::Dir1, 1);
  // Up to the demo's folder, then down into its slave folder.
  Check(OpenDirectory(window, slave_directories, demo_name), "the slave side goes up to " + Utf8(demo_name));
  Check(WaitFor<bool>([&] { return OpenDirectory(window, slave_directories, L"slave"); }),
        "the slave side opens slave");
  WaitFor<bool>([&] { return ::SendMessageW(Control(window, ControlName::File1, 1), LB_GETCOUNT, 0, 0) > 0; });
  // Both catalogues, as the refresh button builds them: the master side has shown its
  // start directory without one.
  ::SendMessageW(Control(window, ControlName::Command1), BM_CLICK, 0, 0);
  for (int s = 0; s < 2; ++s) ChooseFirstFile(window, Control(window, ControlName::File1, s));
  const std::wstring prefix = demo + L"\\out\\Σ";
  ::SendMessageW(Control(window, ControlName::Text1), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(prefix.c_str()));
  ::SendMessageW(Control(window, ControlName::Command4), BM_CLICK, 0, 0);
  Check(WaitFor<bool>([&] { return ::GetWindowTextLengthW(Control(window, ControlName::StatusLine)) > 0; }),
        "the merge run sums up in the status line");
  // Let every control finish painting.
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  Check(WriteBitmap(window, out), "the window captured into " + Utf8(out));
  // The preview of the last merged file, a double click on the status line away.
  HWND status = Control(window, ControlName::StatusLine);
  ::SendMessageW(window, WM_COMMAND, MAKEWPARAM(::GetDlgCtrlID(status), STN_DBLCLK), reinterpret_cast<LPARAM>(status));
  HWND preview =
      WaitFor<HWND>([&] { return TopWindowOf(started.dwProcessId, memmerge::ui::win32::kWaveformWindowClass); });
  Check(preview != nullptr, "the status line opens the merged file's preview");
  if (preview) {
    ::SetWindowPos(preview, HWND_TOP, 0, 0, 900, 600, SWP_SHOWWINDOW);
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    Check(WriteBitmap(preview, out + L".preview.bmp"), "the preview captured");
    // As an instrument: four notches of the wheel near the trigger point, then the two
    // cursors on the step and the sines after it.
    RECT client{};
    ::GetClientRect(preview, &client);
    const int y = client.bottom / 2;
    POINT near_trigger{client.right * 3 / 10, y};
    ::ClientToScreen(preview, &near_trigger);
    ::SendMessageW(preview, WM_MOUSEWHEEL, MAKEWPARAM(0, 4 * WHEEL_DELTA), MAKELPARAM(near_trigger.x, near_trigger.y));
    for (const int x : {client.right * 7 / 20, client.right * 11 / 20}) {
      ::SendMessageW(preview, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
      ::SendMessageW(preview, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    Check(WriteBitmap(preview, out + L".preview-cursors.bmp"), "the preview with its cursors captured");
    ::PostMessageW(preview, WM_CLOSE, 0, 0);
  }
  const std::wstring gone = demo + L"\\gone\\Σ";
  ::SendMessageW(Control(window, ControlName::Text1), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(gone.c_str()));
  ::PostMessageW(Control(window, ControlName::Command4), BM_CLICK, 0, 0);
  HWND report = WaitFor<HWND>([&] { return TopWindowOf(started.dwProcessId, memmerge::ui::win32::kRunReportClass); });
  Check(report != nullptr, "the second run ends with its report");
  if (report) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    Check(WriteBitmap(report, out + L".report.bmp"), "the report captured");
    ::PostMessageW(report, WM_CLOSE, 0, 0);
  }
  ::PostMessageW(ChildWithText(window, L"終　　了"), BM_CLICK, 0, 0);
  ::WaitForSingleObject(started.hProcess, 20000);
}

// A path as Windows programs take it: a path of the build machine is on wine's drive Z.
std::wstring WindowsPath(std::wstring path) {
  if (path.empty() || path.front() != L'/') return path;
  for (wchar_t& c : path) {
    if (c == L'/') c = L'\\';
  }
  return L"Z:" + path;
}

// Runs a program to its end; its exit status.
DWORD Run(std::wstring command) {
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION started{};
  if (!::CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &started)) {
    return ::GetLastError();
  }
  ::WaitForSingleObject(started.hProcess, INFINITE);
  DWORD status = 1;
  ::GetExitCodeProcess(started.hProcess, &status);
  ::CloseHandle(started.hThread);
  ::CloseHandle(started.hProcess);
  return status;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  // Sees the window's places and dpi as the window itself does, unscaled.
  ::SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
  const bool shot = argc == 5 && std::wstring(argv[2]) == L"--shot";
  if (argc != 3 && !shot) {
    std::fprintf(stderr, "usage: gui_driver GUI.exe MEMMERGE.exe | GUI.exe --shot OUT.bmp DEMO_DIR\n");
    return 2;
  }
  std::wstring command = L"\"" + WindowsPath(argv[1]) + L"\"";
  std::wstring demo = shot ? WindowsPath(argv[4]) : std::wstring();
  std::filesystem::path own_demo;
  if (!shot) {
    own_demo =
        std::filesystem::temp_directory_path() / (L"memmerge-window-" + std::to_wstring(::GetCurrentProcessId()));
    demo = own_demo.wstring();
    const DWORD status = Run(L"\"" + WindowsPath(argv[2]) + L"\" demo \"" + demo + L"\"");
    if (status != 0) {
      std::fprintf(stderr, "gui_driver: memmerge demo failed (%lu)\n", status);
      return 1;
    }
  }
  const std::wstring start_in = demo + L"\\master";
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION started{};
  if (!::CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, start_in.c_str(), &startup,
                        &started)) {
    std::fprintf(stderr, "gui_driver: cannot start %s (error %lu)\n", Utf8(argv[1]).c_str(), ::GetLastError());
    return 1;
  }
  if (shot) {
    Screenshot(started, WindowsPath(argv[3]), demo);
  } else {
    CheckProgramIcon(WindowsPath(argv[1]));
    SmokeTest(started, std::filesystem::path(demo) / L"master");
  }
  if (::WaitForSingleObject(started.hProcess, 0) == WAIT_TIMEOUT) {
    Check(false, "the program is still running: ended by force");
    ::TerminateProcess(started.hProcess, 3);
  }
  ::CloseHandle(started.hThread);
  ::CloseHandle(started.hProcess);
  if (!own_demo.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(own_demo, ignored);
  }
  std::printf("%s\n", failures == 0 ? "all checks held" : "some checks failed");
  return failures == 0 ? 0 : 1;
}
