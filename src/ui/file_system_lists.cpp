#include "ui/file_system_lists.h"

#include <algorithm>
#include <system_error>
#include <utility>

#include "catalogue/mem_listing.h"

namespace memmerge::ui {
namespace {

std::filesystem::path WithoutTrailingSeparator(const std::filesystem::path& path) {
  std::filesystem::path normal = path.lexically_normal();
  // "a/b/" is normalised to "a/b/" (an empty last element); a root keeps its separator.
  if (!normal.has_filename() && normal.has_relative_path()) normal = normal.parent_path();
  return normal;
}

}  // namespace

std::filesystem::path DriveOf(const std::filesystem::path& path) {
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(path, error);
  const std::filesystem::path root = (error ? path : absolute).root_path();
  return root.empty() ? std::filesystem::path("/") : root;
}

bool SameDirectoryPath(const std::filesystem::path& a, const std::filesystem::path& b) {
  return WithoutTrailingSeparator(a) == WithoutTrailingSeparator(b);
}

DriveList::DriveList(std::string name, std::optional<int> index, std::filesystem::path drive)
    : Control(ControlKind::DriveList, std::move(name), index), drive_(std::move(drive)) {}

std::vector<std::filesystem::path> DriveList::drives() const {
  // One file-system tree: its root is the only drive.
  return {std::filesystem::path("/")};
}

void DriveList::SetDrive(std::filesystem::path drive) {
  if (drive == drive_) return;
  drive_ = std::move(drive);
  NotifyObservers();
  if (on_change_) on_change_();
}

DirectoryList::DirectoryList(std::string name, std::optional<int> index, std::filesystem::path path)
    : Control(ControlKind::DirectoryList, std::move(name), index), path_(std::move(path)) {}

void DirectoryList::SetPath(std::filesystem::path path) {
  const bool other_directory = !SameDirectoryPath(path, path_);
  if (path == path_) return;
  path_ = std::move(path);
  NotifyObservers();
  if (other_directory && on_change_) on_change_();
}

FileList::FileList(std::string name, std::optional<int> index, std::filesystem::path path)
    : Control(ControlKind::FileList, std::move(name), index), path_(std::move(path)) {
  Read();
}

void FileList::SetPath(std::filesystem::path path) {
  path_ = std::move(path);
  file_name_.clear();
  Read();
  NotifyObservers();
}

void FileList::Refresh() {
  Read();
  if (std::find(names_.begin(), names_.end(), file_name_) == names_.end()) file_name_.clear();
  NotifyObservers();
}

void FileList::Click(std::string name) {
  if (!enabled()) return;
  if (name != file_name_) {
    file_name_ = std::move(name);
    NotifyObservers();
  }
  if (on_click_) on_click_();
}

void FileList::Read() {
  auto names = ListMemFiles(path_);
  if (!names) {
    names_.clear();
    listing_error_ = names.error().message;
    return;
  }
  names_ = std::move(*names);
  listing_error_.clear();
}

}  // namespace memmerge::ui
