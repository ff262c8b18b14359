#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

#include "memfile/result.h"

namespace memmerge {

/// The text by which messages name a file.
std::string DisplayPath(const std::filesystem::path& path);

/// A regular file opened for reading only; never creates anything. Closed on destruction.
class ReadOnlyFile {
 public:
  /// Fails with CannotOpen for a missing file, a directory or anything but a regular
  /// file, and a file the process may not read.
  static Result<ReadOnlyFile> Open(const std::filesystem::path& path);

  ReadOnlyFile(ReadOnlyFile&& other) noexcept;
  ReadOnlyFile& operator=(ReadOnlyFile&& other) noexcept;
  ReadOnlyFile(const ReadOnlyFile&) = delete;
  ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;
  ~ReadOnlyFile();

  const std::filesystem::path& path() const { return path_; }
  std::uint64_t size() const { return size_; }

  /// Fills out from offset; bytes past the end of the file read as NUL.
  Status ReadPadded(std::uint64_t offset, std::span<std::uint8_t> out) const;

  /// Fills out from offset; TooShort when the file ends before out is full.
  Status ReadExact(std::uint64_t offset, std::span<std::uint8_t> out) const;

 private:
  ReadOnlyFile(std::filesystem::path path, int fd, std::uint64_t size);
  // Reads up to out.size() bytes, stopping early only at the end of the file.
  Result<std::size_t> ReadUpTo(std::uint64_t offset, std::span<std::uint8_t> out) const;

  std::filesystem::path path_;
  int fd_ = -1;
  std::uint64_t size_ = 0;
};

}  // namespace memmerge
