#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "ui/control.h"
#include "ui/controls.h"

namespace memmerge::ui {

/// The drive of a path: its file-system root ("/" on POSIX, "C:\" where drives exist);
/// for a path without one, the drive of the current directory.
std::filesystem::path DriveOf(const std::filesystem::path& path);

/// The drive among drives that holds path: the one that is the longest leading part of
/// the absolute path (a mount point here, a drive letter where drives exist); DriveOf(path)
/// when none is.
std::filesystem::path VolumeOf(const std::filesystem::path& path, const std::vector<std::filesystem::path>& drives);

/// Whether two paths name the same directory by their text: a trailing separator or a
/// "." step makes no other directory. Nothing is looked up on disk.
bool SameDirectoryPath(const std::filesystem::path& a, const std::filesystem::path& b);

/// The list of drives of a side.
class DriveList final : public Control {
 public:
  static constexpr ControlKind kKind = ControlKind::DriveList;
  DriveList(ControlId id, std::filesystem::path drive);

  const std::filesystem::path& drive() const { return drive_; }
  /// The drives the list offers; at start only the drive it was made with.
  const std::vector<std::filesystem::path>& drives() const { return drives_; }
  /// The platform tells which drives there are (mounted volumes, drive letters) and
  /// which of them holds the side's directory. Tells the watchers; raises no event, as
  /// the user chose nothing.
  void SetDrives(std::vector<std::filesystem::path> drives, std::filesystem::path selected);
  /// Selects a drive; when it differs, tells the watchers and raises Change.
  void SetDrive(std::filesystem::path drive);

  void OnChange(EventHandler handler) { on_change_ = std::move(handler); }

 private:
  std::filesystem::path drive_;
  std::vector<std::filesystem::path> drives_;
  EventHandler on_change_;
};

/// One line of a directory list.
struct DirectoryEntry {
  std::filesystem::path path;
  std::string name;   // the last step of the path; the root's own text for a root
  int depth = 0;      // 0 for the root
  bool open = false;  // the directory itself or one above it, rather than one below
  friend bool operator==(const DirectoryEntry&, const DirectoryEntry&) = default;
};

/// What a directory list shows for a directory: every directory from the root down to
/// the directory itself (open), then its subdirectories one level deeper, by name
/// without regard to letter case. Hidden subdirectories are left out. A directory that
/// cannot be read shows only the way down to it.
std::vector<DirectoryEntry> DirectoryEntries(const std::filesystem::path& directory);

/// The directory list of a side; its path is the side's directory.
class DirectoryList final : public Control {
 public:
  static constexpr ControlKind kKind = ControlKind::DirectoryList;
  DirectoryList(ControlId id, std::filesystem::path path);

  const std::filesystem::path& path() const { return path_; }
  /// Sets the path as given. When it names another directory than before
  /// (SameDirectoryPath), tells the watchers and raises Change.
  void SetPath(std::filesystem::path path);

  void OnChange(EventHandler handler) { on_change_ = std::move(handler); }

 private:
  std::filesystem::path path_;
  EventHandler on_change_;
};

/// The file list of a side: the MEM files of its directory (pattern "*.MEM", the
/// extension in any letter case; regular, non-hidden files) in the order the file
/// system returns them, and the entry the user selected.
class FileList final : public Control {
 public:
  static constexpr ControlKind kKind = ControlKind::FileList;
  FileList(ControlId id, std::filesystem::path path);

  const std::filesystem::path& path() const { return path_; }
  /// Points the list at a directory and reads it; the selection is cleared. Raises no
  /// event.
  void SetPath(std::filesystem::path path);
  /// Reads the directory again; the selection stays when its name is still listed.
  void Refresh();

  const std::string& pattern() const { return pattern_; }
  const std::vector<std::string>& names() const { return names_; }
  /// Why the directory could not be read at the last reading, naming it; empty when it
  /// could. The list is then empty.
  const std::optional<Error>& listing_error() const { return listing_error_; }

  /// The selected entry, a bare name without directory; empty when none is selected.
  const std::string& file_name() const { return file_name_; }
  /// The user's click on an entry: selects it and raises Click.
  void Click(std::string name);

  void OnClick(EventHandler handler) { on_click_ = std::move(handler); }

 private:
  void Read();

  std::filesystem::path path_;
  std::string pattern_ = "*.MEM";
  std::vector<std::string> names_;
  std::optional<Error> listing_error_;
  std::string file_name_;
  EventHandler on_click_;
};

}  // namespace memmerge::ui
