#pragma once

#include <windows.h>

#include <filesystem>
#include <functional>
#include <string>

#include "ui/controls.h"
#include "ui/file_system_lists.h"

namespace memmerge::ui::win32 {

/// How one child window is tied to the model control it draws, as the Qt view's
/// Bindings tie its widgets: sync brings the child window up to date with its control
/// (the window runs it at once and on every notification of the control); on_command
/// turns the user's action on it, by WM_COMMAND notification code, into the matching
/// model call. Empty where the child window has no such part.
struct Binding {
  std::function<void()> sync;
  std::function<void(int code)> on_command;
};

/// Caption and enabled; place(text) then sizes, shows and repaints the label in its
/// window, which knows the fonts and the other children.
Binding Bind(HWND hwnd, ui::Label& label, std::function<void(const std::wstring& text)> place);
Binding Bind(HWND hwnd, ui::TextBox& box);
Binding Bind(HWND hwnd, ui::CheckBox& box);
Binding Bind(HWND hwnd, ui::CommandButton& button);
/// A frame's caption never changes; it is greyed out with its control.
Binding Bind(HWND hwnd, ui::Frame& frame);
Binding Bind(HWND hwnd, ui::DriveList& list);
/// Entries, choice and enabled; the user's choice goes to the model.
Binding Bind(HWND hwnd, ui::ComboBox& box);
/// A double click on an entry asks open for that directory.
Binding Bind(HWND hwnd, ui::DirectoryList& list, std::function<void(const std::filesystem::path&)> open);
/// A click on a name clicks it in the model; a double click asks preview for it (UTF-8).
Binding Bind(HWND hwnd, ui::FileList& list, std::function<void(const std::string& name)> preview);

/// A child window's text, and the text of entry index of a list or combo box (by its
/// messages for the length and the text).
std::wstring WindowText(HWND hwnd);
std::wstring ListText(HWND list, int index, UINT get_length, UINT get_text);

}  // namespace memmerge::ui::win32
