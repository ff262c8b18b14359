// Navigation between drives, directories and files, and the end of the program.
#include <system_error>

#include "ui/form01.h"

namespace memmerge::ui {

void Form01::Drive1_Change(int s) {
  const std::filesystem::path drive = Drive1(s).drive();
  const std::filesystem::path current = CurrentDirectory();
  const std::filesystem::path target = VolumeOf(current, Drive1(s).drives()) == drive ? current : drive;
  // A drive that cannot be read must not leave the side without a usable directory.
  std::error_code error;
  if (!std::filesystem::is_directory(target, error)) return;
  Dir1(s).SetPath(target);
}

void Form01::File1_Click(int s) { InFileName(s).SetCaption(File1(s).file_name()); }

void Form01::Command5_Click() { RequestEnd(); }

void Form01::Form_Unload() { RequestEnd(); }

void Form01::Text4_Change() {}

}  // namespace memmerge::ui
