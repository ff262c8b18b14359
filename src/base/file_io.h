#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

#include "base/platform/platform.h"
#include "base/result.h"

namespace memmerge {

/// The text by which messages name a file: the path in UTF-8.
std::string DisplayPath(const std::filesystem::path& path);

/// A regular file opened for reading only; never creates anything. Closed on destruction.
class ReadOnlyFile {
 public:
  /// Fails with CannotOpen for a missing file, a directory or anything but a regular
  /// file, a file the process may not read, and one another program holds without
  /// sharing.
  static Result<ReadOnlyFile> Open(const std::filesystem::path& path);

  ReadOnlyFile(ReadOnlyFile&& other) noexcept = default;
  ReadOnlyFile& operator=(ReadOnlyFile&& other) noexcept = default;

  const std::filesystem::path& path() const { return path_; }
  std::uint64_t size() const { return size_; }

  /// Fills out from offset; bytes past the end of the file read as NUL.
  Status ReadPadded(std::uint64_t offset, std::span<std::uint8_t> out) const;

  /// Fills out from offset; TooShort when the file ends before out is full.
  Status ReadExact(std::uint64_t offset, std::span<std::uint8_t> out) const;

 private:
  ReadOnlyFile(std::filesystem::path path, platform::File file, std::uint64_t size);
  // Reads up to out.size() bytes, stopping early only at the end of the file.
  Result<std::size_t> ReadUpTo(std::uint64_t offset, std::span<std::uint8_t> out) const;

  std::filesystem::path path_;
  platform::File file_;
  std::uint64_t size_ = 0;
};

}  // namespace memmerge
