/*
 * Ties Win32 child windows to the model's controls. Each Bind returns a sync closure that copies
 * the model's state into the window. Controls the user can change also get an on_command closure,
 * which turns a WM_COMMAND notification code into the model call. The closures hold the model
 * control by reference, so it must outlive the binding. The list bindings keep a shared copy of
 * what they last filled in, so a notification's index refers to the entries the user sees.
 */
#include "ui/win32/control_binding.h"

#include <commctrl.h>

#include <algorithm>
#include <cwctype>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "ui/win32/directory_list_item.h"
#include "ui/win32/wide_text.h"

namespace memmerge::ui::win32 {
namespace {

// How a drive list box names a drive: "c:", with the volume's name for a fixed disk
// (asking a removable drive would wait for its medium).
std::wstring DriveText(const std::filesystem::path& drive) {
  // Cached per drive for the life of the process. The drive type and the volume name are therefore
  // asked once per drive, and each sync compares texts cheaply.
  static std::map<std::filesystem::path, std::wstring> known;
  if (const auto found = known.find(drive); found != known.end()) return found->second;
  std::wstring root = drive.wstring();
  // Keeps the first two characters of the root and lowercases the letter. An empty root gives
  // empty text, and the root itself is then cached and returned.
  std::wstring text = root.substr(0, std::min<std::size_t>(2, root.size()));
  if (!text.empty()) text[0] = static_cast<wchar_t>(std::towlower(text[0]));
  if (::GetDriveTypeW(root.c_str()) == DRIVE_FIXED) {
    wchar_t volume[MAX_PATH + 1] = {};
    if (::GetVolumeInformationW(root.c_str(), volume, MAX_PATH + 1, nullptr, nullptr, nullptr, nullptr, 0) &&
        volume[0] != L'\0') {
      text += L" [";
      text += volume;
      text += L"]";
    }
  }
  return known[drive] = text.empty() ? root : text;
}

}  // namespace

std::wstring WindowText(HWND hwnd) {
  // One more than the length leaves room for the terminating NUL that GetWindowTextW writes. The
  // string is then cut to the count actually copied, which is zero on failure.
  std::wstring text(static_cast<std::size_t>(::GetWindowTextLengthW(hwnd)) + 1, L'\0');
  const int length = ::GetWindowTextW(hwnd, text.data(), static_cast<int>(text.size()));
  text.resize(static_cast<std::size_t>(std::max(0, length)));
  return text;
}

std::wstring ListText(HWND list, int index, UINT get_length, UINT get_text) {
  const LRESULT length = ::SendMessageW(list, get_length, static_cast<WPARAM>(index), 0);
  // The list and combo error value is negative, so an invalid index gives an empty string.
  if (length < 0) return {};
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  ::SendMessageW(list, get_text, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
  text.resize(static_cast<std::size_t>(length));
  return text;
}

Binding Bind(HWND hwnd, ui::Label& label, std::function<void(const std::wstring& text)> place) {
  Binding binding;
  binding.sync = [hwnd, &label, place = std::move(place)] {
    const std::wstring text = Wide(label.caption());
    // The text is set only when it differs, which avoids needless repaints. place still runs on
    // every sync, so the layout follows the current text and enabled state.
    if (WindowText(hwnd) != text) ::SetWindowTextW(hwnd, text.c_str());
    ::EnableWindow(hwnd, label.enabled());
    place(text);
  };
  return binding;
}

Binding Bind(HWND hwnd, ui::TextBox& box) {
  // The change this binding makes raises EN_CHANGE as the user's typing does; that one
  // must not go back to the model.
  auto syncing = std::make_shared<bool>(false);
  Binding binding;
  binding.sync = [hwnd, &box, syncing] {
    const std::wstring text = Wide(box.text());
    if (WindowText(hwnd) != text) {
      *syncing = true;
      ::SetWindowTextW(hwnd, text.c_str());
      *syncing = false;
    }
    ::EnableWindow(hwnd, box.enabled());
  };
  binding.on_command = [hwnd, &box, syncing](int code) {
    if (code == EN_CHANGE && !*syncing) box.SetText(Utf8(WindowText(hwnd)));
  };
  return binding;
}

Binding Bind(HWND hwnd, ui::CheckBox& box) {
  Binding binding;
  binding.sync = [hwnd, &box] {
    ::SendMessageW(hwnd, BM_SETCHECK, box.value() == 1 ? BST_CHECKED : BST_UNCHECKED, 0);
    ::EnableWindow(hwnd, box.enabled());
  };
  binding.on_command = [hwnd, &box](int code) {
    // Reads the state the button has after the click instead of toggling the model, so the model
    // and the window cannot drift apart.
    if (code == BN_CLICKED) box.SetValue(::SendMessageW(hwnd, BM_GETCHECK, 0, 0) == BST_CHECKED ? 1 : 0);
  };
  return binding;
}

Binding Bind(HWND hwnd, ui::CommandButton& button) {
  Binding binding;
  binding.sync = [hwnd, &button] { ::EnableWindow(hwnd, button.enabled()); };
  binding.on_command = [&button](int code) {
    if (code == BN_CLICKED) button.Click();
  };
  return binding;
}

Binding Bind(HWND hwnd, ui::Frame& frame) {
  Binding binding;
  binding.sync = [hwnd, &frame] { ::EnableWindow(hwnd, frame.enabled()); };
  return binding;
}

Binding Bind(HWND hwnd, ui::DriveList& list) {
  Binding binding;
  binding.sync = [hwnd, &list] {
    // Rebuilds the combo only when the count or any entry's text differs from the model's drives.
    // A repeated sync with no change does not clear and refill it.
    const LRESULT shown = ::SendMessageW(hwnd, CB_GETCOUNT, 0, 0);
    bool same = shown == static_cast<LRESULT>(list.drives().size());
    for (std::size_t i = 0; same && i < list.drives().size(); ++i) {
      same = ListText(hwnd, static_cast<int>(i), CB_GETLBTEXTLEN, CB_GETLBTEXT) == DriveText(list.drives()[i]);
    }
    if (!same) {
      ::SendMessageW(hwnd, CB_RESETCONTENT, 0, 0);
      for (const auto& drive : list.drives()) {
        ::SendMessageW(hwnd, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(DriveText(drive).c_str()));
      }
    }
    // A drive that is not in the list gives index -1, which clears the selection.
    const auto found = std::find(list.drives().begin(), list.drives().end(), list.drive());
    ::SendMessageW(
        hwnd, CB_SETCURSEL,
        found == list.drives().end() ? static_cast<WPARAM>(-1) : static_cast<WPARAM>(found - list.drives().begin()), 0);
    ::EnableWindow(hwnd, list.enabled());
  };
  binding.on_command = [hwnd, &list](int code) {
    if (code != CBN_SELCHANGE) return;
    const LRESULT chosen = ::SendMessageW(hwnd, CB_GETCURSEL, 0, 0);
    // Ignores a combo with no selection and any index past the model's drives.
    if (chosen < 0 || chosen >= static_cast<LRESULT>(list.drives().size())) return;
    list.SetDrive(list.drives()[static_cast<std::size_t>(chosen)]);
  };
  return binding;
}

Binding Bind(HWND hwnd, ui::ComboBox& box) {
  // Entries are added once, when the binding is made. sync only moves the selection and the
  // enabled state.
  for (const std::string& entry : box.entries()) {
    ::SendMessageW(hwnd, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Wide(entry).c_str()));
  }
  Binding binding;
  binding.sync = [hwnd, &box] {
    ::SendMessageW(hwnd, CB_SETCURSEL, static_cast<WPARAM>(box.list_index()), 0);
    ::EnableWindow(hwnd, box.enabled());
  };
  binding.on_command = [hwnd, &box](int code) {
    if (code != CBN_SELCHANGE) return;
    box.SetListIndex(static_cast<int>(::SendMessageW(hwnd, CB_GETCURSEL, 0, 0)));
  };
  return binding;
}

Binding Bind(HWND hwnd, ui::DirectoryList& list, std::function<void(const std::filesystem::path&)> open) {
  // Holds the directory shown and its entries. It is shared so that on_command maps the selected
  // index to the same entry that was listed.
  auto shown = std::make_shared<std::pair<std::filesystem::path, std::vector<DirectoryEntry>>>();
  Binding binding;
  binding.sync = [hwnd, &list, shown] {
    ::EnableWindow(hwnd, list.enabled());
    // Skips the refill when the same path is already shown with entries. An empty listing is read
    // again on every sync.
    if (!shown->second.empty() && shown->first == list.path()) return;
    shown->first = list.path();
    shown->second = DirectoryEntries(list.path());
    ::SendMessageW(hwnd, WM_SETREDRAW, FALSE, 0);
    ::SendMessageW(hwnd, LB_RESETCONTENT, 0, 0);
    // Redrawing is turned off while lines are added, and one InvalidateRect repaints the list at
    // the end. The last open entry gets the selection, or -1 when there is none.
    int last_open = -1;
    for (const DirectoryEntry& entry : shown->second) {
      const auto index = ::SendMessageW(hwnd, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Wide(entry.name).c_str()));
      ::SendMessageW(hwnd, LB_SETITEMDATA, static_cast<WPARAM>(index),
                     static_cast<LPARAM>(DirectoryItemData(entry.depth, entry.open)));
      if (entry.open) last_open = static_cast<int>(index);
    }
    ::SendMessageW(hwnd, LB_SETCURSEL, static_cast<WPARAM>(last_open), 0);
    ::SendMessageW(hwnd, WM_SETREDRAW, TRUE, 0);
    ::InvalidateRect(hwnd, nullptr, TRUE);
  };
  binding.on_command = [hwnd, shown, open = std::move(open)](int code) {
    if (code != LBN_DBLCLK) return;
    const LRESULT chosen = ::SendMessageW(hwnd, LB_GETCURSEL, 0, 0);
    // The index is checked against the stored entries, which match the list's lines after each
    // refill.
    if (chosen < 0 || chosen >= static_cast<LRESULT>(shown->second.size())) return;
    open(shown->second[static_cast<std::size_t>(chosen)].path);
  };
  return binding;
}

Binding Bind(HWND hwnd, ui::FileList& list, std::function<void(const std::string& name)> preview) {
  auto shown = std::make_shared<std::pair<std::filesystem::path, std::vector<std::string>>>();
  Binding binding;
  binding.sync = [hwnd, &list, shown] {
    ::EnableWindow(hwnd, list.enabled());
    const LRESULT count = ::SendMessageW(hwnd, LB_GETCOUNT, 0, 0);
    // Refills when the names or path differ from the last fill, or when the window's item count
    // disagrees with the stored names.
    if (shown->second != list.names() || shown->first != list.path() ||
        count != static_cast<LRESULT>(shown->second.size())) {
      shown->first = list.path();
      shown->second = list.names();
      ::SendMessageW(hwnd, WM_SETREDRAW, FALSE, 0);
      ::SendMessageW(hwnd, LB_RESETCONTENT, 0, 0);
      for (const std::string& name : shown->second) {
        ::SendMessageW(hwnd, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Wide(name).c_str()));
      }
      ::SendMessageW(hwnd, WM_SETREDRAW, TRUE, 0);
      ::InvalidateRect(hwnd, nullptr, TRUE);
    }
    LRESULT selected = LB_ERR;
    if (!list.file_name().empty()) {
      const std::wstring name = Wide(list.file_name());
      // The search ignores letter case; the selection must not.
      selected =
          ::SendMessageW(hwnd, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(name.c_str()));
      // Example: a listed "DATA.MEM" found for the model's "data.mem" is dropped, and no entry is
      // selected.
      if (selected >= 0 && ListText(hwnd, static_cast<int>(selected), LB_GETTEXTLEN, LB_GETTEXT) != name) {
        selected = LB_ERR;
      }
    }
    ::SendMessageW(hwnd, LB_SETCURSEL, selected >= 0 ? static_cast<WPARAM>(selected) : static_cast<WPARAM>(-1), 0);
  };
  binding.on_command = [hwnd, &list, preview = std::move(preview)](int code) {
    // The name is read from the window's selected line, not from the stored names, so it is
    // exactly the text the user chose.
    const LRESULT chosen = ::SendMessageW(hwnd, LB_GETCURSEL, 0, 0);
    if (chosen < 0) return;
    const std::string name = Utf8(ListText(hwnd, static_cast<int>(chosen), LB_GETTEXTLEN, LB_GETTEXT));
    if (code == LBN_SELCHANGE) {
      list.Click(name);
    } else if (code == LBN_DBLCLK) {
      // The first click of the double click has already selected the file into the side.
      preview(name);
    }
  };
  return binding;
}

}  // namespace memmerge::ui::win32
