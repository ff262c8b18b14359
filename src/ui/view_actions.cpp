/*
 * Works out, from the form's state, the texts and paths that every view shows. That covers the
 * preview caption, the status line's tooltip, which file a double click opens, where a preview
 * window opens, and what the drive lists hold. Each function reads the form and returns a value.
 * SetUpDriveLists is the only one that changes the form.
 */
#include "ui/view_actions.h"

#include <algorithm>

#include "base/platform/platform.h"

namespace memmerge::ui {

std::string PreviewCaption(const std::filesystem::path& recording) {
  return "波形表示 - " + platform::Utf8Of(recording.filename());
}

std::string StatusLineTip(const Form01& form) {
  std::string tip = form.StatusLine().caption();
  const std::filesystem::path& merged = form.last_merged_file();
  // With no merged file the tip is just the status text. The newline is added only when both parts
  // are present, so the tip never starts with a blank line.
  if (merged.empty()) return tip;
  if (!tip.empty()) tip += "\n";
  return tip + "ダブルクリックで波形表示: " + platform::Utf8Of(merged.filename());
}

std::optional<std::filesystem::path> StatusLinePreview(const Form01& form) {
  if (form.last_merged_file().empty()) return std::nullopt;
  return form.last_merged_file();
}

std::optional<std::filesystem::path> SelectedFilePreview(const Form01& form, int s) {
  const std::string& name = form.InFileName(s).caption();
  if (name.empty()) return std::nullopt;
  return form.side_directory(s) / platform::PathFromUtf8(name);
}

std::filesystem::path FileListPreview(const Form01& form, int s, const std::string& name) {
  return form.File1(s).path() / platform::PathFromUtf8(name);
}

std::pair<int, int> PreviewTopLeft(const PixelRect& exit_button, int width, int height, const PixelRect& work_area) {
  const auto inside = [](int wanted, int size, int start, int extent) {
    // Clamps to the far edge first and then to the near edge, so a preview larger than the area
    // keeps its top-left at start. Example: wanted 900, size 300, start 0, extent 1000 gives
    // min(900, 700) = 700, then max(0, 700) = 700.
    return std::max(start, std::min(wanted, start + extent - size));
  };
  return {inside(exit_button.left + exit_button.width / 2 - width / 2, width, work_area.left, work_area.width),
          inside(exit_button.top + exit_button.height / 2 - height / 2, height, work_area.top, work_area.height)};
}

void SetUpDriveLists(Form01& form, const std::vector<std::filesystem::path>& drives) {
  for (int s = 0; s < kSides; ++s) form.Drive1(s).SetDrives(drives, VolumeOf(form.Dir1(s).path(), drives));
}

}  // namespace memmerge::ui
