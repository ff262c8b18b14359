#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "memfile/result.h"

namespace memmerge {

/// Marks the name of a file that is being written and not yet in place.
inline constexpr std::string_view kPartialMarker = ".memmerge-partial-";

/// True for a name that StagedOutputFile gave a file still being written.
bool IsPartialOutputName(std::string_view file_name);

/// Removes what killed processes left of earlier attempts at this target: the regular
/// files beside it named exactly as StagedOutputFile names the target's temporary files,
/// ".NAME.memmerge-partial-PID-N", whose writer is gone: no live process has that id and
/// none holds the file's lock. Nothing else is touched. Returns the paths removed.
std::vector<std::filesystem::path> RemoveAbandonedPartials(const std::filesystem::path& target);

/// A file written beside its target under a temporary hidden name and put in place
/// only when complete: the target path holds either its earlier content or the whole
/// new file, never a part. A file that is not committed is removed; one that a killed
/// process leaves behind is removed by the next Create for the same target.
class StagedOutputFile {
 public:
  /// Removes abandoned temporary files of the target (RemoveAbandonedPartials), then
  /// creates its own in the target's directory and holds its lock until the file is
  /// committed or discarded. Fails with WriteFailed when the directory does not exist or
  /// cannot be written.
  static Result<StagedOutputFile> Create(const std::filesystem::path& target);

  StagedOutputFile(StagedOutputFile&& other) noexcept;
  StagedOutputFile& operator=(StagedOutputFile&&) = delete;
  StagedOutputFile(const StagedOutputFile&) = delete;
  StagedOutputFile& operator=(const StagedOutputFile&) = delete;
  ~StagedOutputFile();

  const std::filesystem::path& target() const { return target_; }
  const std::filesystem::path& staging_path() const { return staging_; }

  /// Appends all of bytes at the current position.
  Status Write(std::span<const std::uint8_t> bytes);

  /// Writes all of bytes at offset, leaving the current position where it was.
  Status WriteAt(std::uint64_t offset, std::span<const std::uint8_t> bytes);

  /// For a library that opens staging_path() by name to write it (HDF5, matio): gives
  /// up this object's lock, which such a library takes itself and would be refused.
  /// While the library holds the file its own lock, and afterwards this process's id,
  /// keep other processes from taking the file for abandoned. Commit and the removal
  /// of an uncommitted file work as before.
  void ReleaseLockForLibrary();

  /// Flushes the file to disk and renames it over the target.
  Status Commit();

 private:
  StagedOutputFile(std::filesystem::path target, std::filesystem::path staging, int fd);
  Error Failure(MessageId what, int error_number) const;
  void Discard();

  std::filesystem::path target_;
  std::filesystem::path staging_;
  int fd_ = -1;
  bool committed_ = false;
};

}  // namespace memmerge
