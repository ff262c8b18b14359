/*
 * Maps paths to drives and volumes and builds the rows of a directory list. It also holds the
 * drive, directory and file list controls. Directory paths are compared and walked after lexical
 * normalisation with any trailing separator dropped, so "a/b" and "a/b/" count as one directory.
 */
#include "ui/file_system_lists.h"

#include <algorithm>
#include <cctype>
#include <system_error>
#include <utility>

#include "base/platform/platform.h"
#include "catalogue/mem_listing.h"

namespace memmerge::ui {
namespace {

// Used wherever two directory paths are compared or walked element by element.
std::filesystem::path WithoutTrailingSeparator(const std::filesystem::path& path) {
  std::filesystem::path normal = path.lexically_normal();
  // "a/b/" is normalised to "a/b/" (an empty last element); a root keeps its separator.
  if (!normal.has_filename() && normal.has_relative_path()) normal = normal.parent_path();
  return normal;
}

}  // namespace

// Takes the root of the absolute path, or of the path as given when making it absolute fails. If
// that is empty, it tries the current directory's root, then the platform's first drive, and
// lastly a lone preferred separator.
std::filesystem::path DriveOf(const std::filesystem::path& path) {
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(path, error);
  const std::filesystem::path root = (error ? path : absolute).root_path();
  if (!root.empty()) return root;
  // A path that says nothing of its drive lies on the drive of the current directory.
  const std::filesystem::path current = std::filesystem::current_path(error);
  if (!error && !current.root_path().empty()) return current.root_path();
  const std::vector<std::filesystem::path> drives = platform::Drives();
  return drives.empty()
             ? std::filesystem::path(std::filesystem::path::string_type(1, std::filesystem::path::preferred_separator))
             : drives.front();
}

// Picks the drive whose elements form the longest leading run of the path's elements. With drives
// "/" and "/media/usb", the path "/media/usb/rec" matches 1 and 3 steps and gives "/media/usb". On
// equal steps the earlier drive wins. The drive is returned as given, and DriveOf is used when
// none matches.
std::filesystem::path VolumeOf(const std::filesystem::path& path, const std::vector<std::filesystem::path>& drives) {
  std::error_code error;
  const std::filesystem::path absolute = WithoutTrailingSeparator(std::filesystem::absolute(path, error));
  const std::filesystem::path* best = nullptr;
  std::size_t best_steps = 0;
  for (const std::filesystem::path& drive : drives) {
    const std::filesystem::path normal = WithoutTrailingSeparator(drive);
    auto step = absolute.begin();
    std::size_t steps = 0;
    bool leading = true;
    for (const auto& part : normal) {
      // A drive element that differs, or that runs past the path's end, rules that drive out.
      if (step == absolute.end() || *step != part) {
        leading = false;
        break;
      }
      ++step;
      ++steps;
    }
    if (leading && steps > best_steps) {
      best = &drive;
      best_steps = steps;
    }
  }
  return best ? *best : DriveOf(path);
}

// Lists rows from the root down to the directory itself, each at its own depth, with true in the
// last field. Below them come the directory's subdirectories, one level deeper, with false. For
// "/a/b" the depths are 0, 1 and 2, and the children get 3.
std::vector<DirectoryEntry> DirectoryEntries(const std::filesystem::path& directory) {
  std::error_code error;
  const std::filesystem::path absolute = WithoutTrailingSeparator(std::filesystem::absolute(directory, error));
  std::vector<DirectoryEntry> entries;
  std::filesystem::path so_far = absolute.root_path();
  // The root row shows the whole root text, such as "/"; later rows show only their own element.
  entries.push_back({so_far, platform::Utf8Of(so_far), 0, true});
  for (const auto& part : absolute.relative_path()) {
    so_far /= part;
    entries.push_back({so_far, platform::Utf8Of(part), static_cast<int>(entries.size()), true});
  }

  std::vector<DirectoryEntry> below;
  // An unreadable directory leaves error set, so only the ancestor rows are returned. An error
  // during iteration stops the listing with what has been gathered so far.
  std::filesystem::directory_iterator it(absolute, std::filesystem::directory_options::skip_permission_denied, error);
  const int depth = static_cast<int>(entries.size());
  for (; !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
    std::error_code kind_error;
    // An entry whose kind cannot be read is treated as not a directory.
    if (!it->is_directory(kind_error)) continue;
    std::string name = platform::Utf8Of(it->path().filename());
    // Names that begin with a dot are skipped.
    if (name.empty() || name.front() == '.') continue;
    below.push_back({it->path(), std::move(name), depth, false});
  }
  std::sort(below.begin(), below.end(), [](const DirectoryEntry& a, const DirectoryEntry& b) {
    // Folds case byte by byte, so ASCII letters sort without regard to case.
    return std::lexicographical_compare(a.name.begin(), a.name.end(), b.name.begin(), b.name.end(), [](char x, char y) {
      return std::tolower(static_cast<unsigned char>(x)) < std::tolower(static_cast<unsigned char>(y));
    });
  });
  entries.insert(entries.end(), below.begin(), below.end());
  return entries;
}

bool SameDirectoryPath(const std::filesystem::path& a, const std::filesystem::path& b) {
  return WithoutTrailingSeparator(a) == WithoutTrailingSeparator(b);
}

DriveList::DriveList(ControlId id, std::filesystem::path drive)
    : Control(ControlKind::DriveList, id), drive_(drive), drives_{std::move(drive)} {}

void DriveList::SetDrives(std::vector<std::filesystem::path> drives, std::filesystem::path selected) {
  drives_ = std::move(drives);
  drive_ = std::move(selected);
  // Always notifies, even when nothing changed, and raises no Change.
  NotifyObservers();
}

void DriveList::SetDrive(std::filesystem::path drive) {
  if (drive == drive_) return;
  drive_ = std::move(drive);
  NotifyObservers();
  if (on_change_) on_change_();
}

DirectoryList::DirectoryList(ControlId id, std::filesystem::path path)
    : Control(ControlKind::DirectoryList, id), path_(std::move(path)) {}

void DirectoryList::SetPath(std::filesystem::path path) {
  // Computed before the early return. A path that only gains or loses a trailing separator, such
  // as "/a/b" to "/a/b/", updates path_ and the watchers without raising Change.
  const bool other_directory = !SameDirectoryPath(path, path_);
  if (path == path_) return;
  path_ = std::move(path);
  NotifyObservers();
  if (other_directory && on_change_) on_change_();
}

FileList::FileList(ControlId id, std::filesystem::path path)
    : Control(ControlKind::FileList, id), path_(std::move(path)) {
  // Read here so that names_ and listing_error_ are valid from construction.
  Read();
}

void FileList::SetPath(std::filesystem::path path) {
  // Always rereads and drops the selection, even when the path is the same.
  path_ = std::move(path);
  file_name_.clear();
  Read();
  NotifyObservers();
}

void FileList::Refresh() {
  Read();
  // The selection survives only if the name is still listed.
  if (std::find(names_.begin(), names_.end(), file_name_) == names_.end()) file_name_.clear();
  NotifyObservers();
}

void FileList::Click(std::string name) {
  if (!enabled()) return;
  if (name != file_name_) {
    file_name_ = std::move(name);
    NotifyObservers();
  }
  // Runs even when the same name is clicked again.
  if (on_click_) on_click_();
}

void FileList::Read() {
  auto names = ListMemFiles(path_);
  // On failure the names are emptied and the error is kept; a successful read clears any earlier
  // error.
  if (!names) {
    names_.clear();
    listing_error_ = names.error();
    return;
  }
  names_ = std::move(*names);
  listing_error_.reset();
}

}  // namespace memmerge::ui
