#pragma once

#include <windows.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ui/form01.h"
#include "ui/win32/window_fonts.h"

namespace memmerge::ui::win32 {

/// The window that draws Form01 with the system's own controls: one child window per
/// control of the model, made in one walk over the window's table
/// (Form01::VisitControls), placed in twips scaled by the dpi of the monitor the window
/// stands on, and bound to its control. The window holds no logic: the user's actions
/// become the model's events, and the model's changes repaint the controls.
///
/// It lends the model the platform's services: the modal message box of Form_Load, the
/// drives of the drive lists, the hourglass (mouse pointer 11), the processing of
/// pending messages and the repaint of a merge run, and the end of the program.
///
/// Beyond the model, it opens waveform previews in windows of their own: on a double
/// click on a name in either file list, on a side's selected file name (InFileName),
/// and, once a run has merged a file, on the status line, which then names that file
/// in its tool tip.
class Form01Window {
 public:
  /// The window class name, for whoever looks for the window.
  static constexpr const wchar_t* kClassName = L"memmerge.Form01";

  /// end_program runs once when the model asks the program to end, after the window
  /// has gone; by default it ends the message loop.
  Form01Window(Form01& form, HINSTANCE instance, std::function<void()> end_program = {});
  ~Form01Window();
  Form01Window(const Form01Window&) = delete;
  Form01Window& operator=(const Form01Window&) = delete;

  HWND hwnd() const { return hwnd_; }
  /// The child window that draws a control of the model; null for a control of another
  /// model.
  HWND ControlWindow(const Control& control) const;
  int dpi() const { return fonts_ ? fonts_->dpi() : USER_DEFAULT_SCREEN_DPI; }

 private:
  // One control of the model with the child window that draws it.
  struct Item {
    Control* control = nullptr;
    const ControlLayout* row = nullptr;
    HWND hwnd = nullptr;
    // The user's action on the child window, by its notification code.
    std::function<void(int code)> on_command;
    // Brings the child window up to date with its control.
    std::function<void()> sync;
  };
  class Builder;

  static LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
  LRESULT Handle(UINT message, WPARAM wparam, LPARAM lparam);

  Item* ItemOf(HWND child);
  /// The control's rectangle in the window's client area, in pixels at the window's dpi.
  RECT ClientRectOf(const ControlLayout& row) const;
  RECT ClientRectOf(const ControlLayout& row, const PixelRect& rect) const;
  /// Puts the child windows into the table's z-order.
  void Stack();
  /// Places every child window and gives it its font, at the window's dpi.
  void PlaceAll();
  void FitFont(Item& item);
  void SetWindowSize();
  LRESULT ColourControl(HDC dc, HWND child);
  void DrawDirectoryItem(const DRAWITEMSTRUCT& draw);

  void Watch(Observable& observed, std::function<void()> sync);
  void ShowWindowState();
  void ShowMessage(const std::string& text, const std::string& title);
  void ProcessPendingMessages();
  void OpenPreview(const std::filesystem::path& path);
  void UpdateStatusTip();
  void EndProgram();

  Form01& form_;
  HINSTANCE instance_;
  std::function<void()> end_program_;
  HWND hwnd_ = nullptr;
  HWND tool_tip_ = nullptr;
  std::wstring status_tip_;  // the tool tip keeps a pointer to it
  std::unique_ptr<WindowFonts> fonts_;
  std::vector<Item> items_;
  std::vector<HBRUSH> brushes_;  // by item, null where the control has no ground of its own
  std::optional<std::pair<float, float>> placed_at_;
  bool wait_cursor_ = false;
  bool ending_ = false;
  std::optional<std::filesystem::path> directory_to_open_;
  // Last member: its observations end before anything they touch goes.
  std::vector<std::pair<Observable*, Observable::Token>> observations_;
};

/// The id of the child window that draws a control (GetDlgItem), for tools that drive
/// the window from outside; 0 when the window has no such control.
int ControlWindowId(ControlId id);

/// Whether the window took a message of its loop before the dialog manager: Enter on a
/// directory list opens the chosen directory.
bool TakeEnter(HWND window, const MSG& message);

/// Runs the window's messages until the program ends; its exit status.
int RunMessageLoop(HWND window);

}  // namespace memmerge::ui::win32
