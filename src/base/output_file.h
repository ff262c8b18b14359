#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "base/platform/platform.h"
#include "base/result.h"

namespace memmerge {

/// Marks the name of a file that is being written and not yet in place.
inline constexpr std::string_view kPartialMarker = ".memmerge-partial-";

/// True for a name that StagedOutputFile gave a file still being written.
bool IsPartialOutputName(std::string_view file_name);

/// Removes what killed processes left of earlier attempts at this target: the regular
/// files beside it named exactly as StagedOutputFile names the target's temporary files,
/// ".NAME.memmerge-partial-PID-N" (NAME cut and ended with a hash of the whole name where
/// the whole would not fit the file system's longest name), whose writer is gone: no live
/// process has that id and none holds the file's lock. Nothing else is touched. Returns
/// the paths removed.
std::vector<std::filesystem::path> RemoveAbandonedPartials(const std::filesystem::path& target);

/// A file written beside its target under a temporary hidden name and put in place
/// only when complete: the target path holds either its earlier content or the whole
/// new file, never a part. A file that is not committed is removed, also when the
/// process is interrupted (platform::HandleInterruptions); one that a killed process
/// leaves behind is removed by the next Create for the same target. Only a regular file
/// is ever replaced; a target that is a symbolic link to one is written where the link
/// leads, and the link stays.
class StagedOutputFile {
 public:
  /// Checks the target as CheckTarget does, then removes abandoned temporary files of
  /// it (RemoveAbandonedPartials) and creates its own beside the file the target names
  /// (where a symbolic link leads), holding its lock until the file is committed or
  /// discarded. Fails with WriteFailed, having touched nothing, for every failure of
  /// CheckTarget, and when the temporary file cannot be created.
  static Result<StagedOutputFile> Create(const std::filesystem::path& target);

  /// Whether the target can be written, found without creating, locking or removing
  /// anything, by the very checks Create makes first, so that a plan made before a run
  /// fails where the run would. WriteFailed when the system does not allow a file of the
  /// target's name (a device name or a forbidden character on Windows; too long), when
  /// something other than a regular file is there (a directory, a FIFO, a device, a
  /// socket, a symbolic link to one of them or to nothing), when the directory does not
  /// exist, or when this process may not create a file in it.
  static Status CheckTarget(const std::filesystem::path& target);

  StagedOutputFile(StagedOutputFile&& other) noexcept;
  StagedOutputFile& operator=(StagedOutputFile&&) = delete;
  StagedOutputFile(const StagedOutputFile&) = delete;
  StagedOutputFile& operator=(const StagedOutputFile&) = delete;
  ~StagedOutputFile();

  const std::filesystem::path& target() const { return target_; }
  const std::filesystem::path& staging_path() const { return staging_; }

  /// Appends all of bytes at the current position.
  Status Write(std::span<const std::uint8_t> bytes);

  /// Writes all of bytes at offset. Not to be mixed with Write: where Write would
  /// append afterwards is the system's affair.
  Status WriteAt(std::uint64_t offset, std::span<const std::uint8_t> bytes);

  /// The size of the file written so far, also by a library that wrote it by name.
  Result<std::uint64_t> Size() const;

  /// For a library that opens staging_path() by name to write it (HDF5, matio): lets
  /// other writers in, which the writer's lock otherwise keeps out. While the library
  /// holds the file its own lock, and afterwards this process's id, keep other processes
  /// from taking the file for abandoned. Commit and the removal of an uncommitted file
  /// work as before.
  Status ShareWithLibrary();

  /// Flushes the file to disk and renames it over the target (where a symbolic link
  /// leads). Fails, removing the temporary file and leaving the target as it was, when
  /// another program holds the target open without sharing, or when something other
  /// than a regular file has been put there meanwhile.
  Status Commit();

 private:
  StagedOutputFile(std::filesystem::path target, std::filesystem::path destination, std::filesystem::path staging,
                   platform::File file, int interruption);
  static Result<std::filesystem::path> CheckedDestination(const std::filesystem::path& target);
  Error Failure(MessageId what, const platform::SystemError& error) const;
  void Discard();

  std::filesystem::path target_;
  std::filesystem::path destination_;  // the target, or the file its symbolic link leads to
  std::filesystem::path staging_;
  platform::File file_;
  bool committed_ = false;
  int interruption_ = -1;  // the registration that lets an interruption remove staging_
};

}  // namespace memmerge
