#include "ui/view_actions.h"

#include "base/platform/platform.h"

namespace memmerge::ui {

std::string PreviewCaption(const std::filesystem::path& recording) {
  return "波形表示 - " + platform::Utf8Of(recording.filename());
}

std::string StatusLineTip(const Form01& form) {
  const std::filesystem::path& merged = form.last_merged_file();
  if (merged.empty()) return {};
  return "ダブルクリックで波形表示: " + platform::Utf8Of(merged.filename());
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

void SetUpDriveLists(Form01& form, const std::vector<std::filesystem::path>& drives) {
  for (int s = 0; s < kSides; ++s) form.Drive1(s).SetDrives(drives, VolumeOf(form.Dir1(s).path(), drives));
}

}  // namespace memmerge::ui
