// memmerge-gui: the window. It takes no command line and keeps no settings: every start
// begins with the window's initial contents in the current directory.
#include <QApplication>
#include <iostream>

#include "base/message.h"
#include "base/platform/platform.h"
#include "ui/form01.h"
#include "ui/qt/form01_window.h"

int main(int argc, char** argv) {
  // Ended by the system or from a terminal during a run or an export, the window leaves
  // no partial file behind either.
  memmerge::platform::HandleInterruptions(English(memmerge::Msg(memmerge::MessageId::InterruptedIdle)) + "\n");
  // Qt takes its own options (-platform, -display, ...) out of the arguments first.
  QApplication app(argc, argv);
  if (QApplication::arguments().size() > 1) {
    std::cerr << "memmerge-gui: takes no arguments; the command line is memmerge (memmerge --help)\n";
    return 2;
  }
  memmerge::ui::Form01 form;
  memmerge::ui::qt::Form01Window window(form);
  form.Form_Load();
  if (form.end_requested()) return 0;
  return QApplication::exec();
}
