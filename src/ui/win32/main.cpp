// memmerge-gui.exe: the window. It takes no command line and keeps no settings: every
// start begins with the window's initial contents in the current directory, which is
// the program's own folder when it is started with a double click.
#include <windows.h>

#include <commctrl.h>

#include "base/message.h"
#include "base/platform/platform.h"
#include "ui/form01.h"
#include "ui/win32/form01_window.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  // A console it may have been started from can end it too; the session's end comes as
  // WM_ENDSESSION (Form01Window).
  memmerge::platform::HandleInterruptions(English(memmerge::Msg(memmerge::MessageId::InterruptedIdle)) + "\n");
  INITCOMMONCONTROLSEX controls{};
  controls.dwSize = sizeof(controls);
  controls.dwICC = ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES;
  ::InitCommonControlsEx(&controls);

  memmerge::ui::Form01 form;
  memmerge::ui::win32::Form01Window window(form, instance);
  form.Form_Load();
  if (form.end_requested()) return 0;
  return memmerge::ui::win32::RunMessageLoop(window.hwnd());
}
