/*
 * Wraps a read-only handle from the platform layer, refusing at open anything that is not a
 * regular file and recording its size then. Every read goes through ReadUpTo, which adds the path
 * to any platform::ReadAt error. ReadPadded zero-fills whatever the read fell short by, while
 * ReadExact turns a short read into TooShort with the offset reached and the one wanted.
 */
#include "base/file_io.h"

#include <algorithm>
#include <utility>

namespace memmerge {

std::string DisplayPath(const std::filesystem::path& path) { return platform::Utf8Of(path); }

ReadOnlyFile::ReadOnlyFile(std::filesystem::path path, platform::File file, std::uint64_t size)
    : path_(std::move(path)), file_(std::move(file)), size_(size) {}

Result<ReadOnlyFile> ReadOnlyFile::Open(const std::filesystem::path& path) {
  if (path.empty()) return MakeError(ErrorKind::CannotOpen, Msg(MessageId::NoFileNameGiven));
  // Every open failure shares the CannotOpen kind and a message naming the path; only the reason
  // differs.
  const auto cannot_open = [&](Message reason) {
    return MakeError(ErrorKind::CannotOpen, Msg(MessageId::CannotOpenFile, DisplayPath(path), std::move(reason)));
  };
  auto file = platform::OpenForReading(path);
  if (!file) return cannot_open(file.error().reason);
  const auto status = platform::StatusOf(*file);
  if (!status) return cannot_open(status.error().reason);
  // Directories are tested before the general non-regular case so they get their own reason.
  if (status->type == platform::FileType::Directory) return cannot_open(Msg(MessageId::IsADirectory));
  if (status->type != platform::FileType::Regular) return cannot_open(Msg(MessageId::NotARegularFile));
  // size() returns this value taken at open, not a fresh one.
  return ReadOnlyFile(path, std::move(*file), status->size);
}

Result<std::size_t> ReadOnlyFile::ReadUpTo(std::uint64_t offset, std::span<std::uint8_t> out) const {
  auto got = platform::ReadAt(file_, offset, out);
  if (!got) return MakeError(ErrorKind::ReadFailed, Msg(MessageId::ReadFailed, DisplayPath(path_), got.error().reason));
  return *got;
}

Status ReadOnlyFile::ReadPadded(std::uint64_t offset, std::span<std::uint8_t> out) const {
  auto got = ReadUpTo(offset, out);
  if (!got) return got.error();
  // With 100 bytes asked and 60 got, bytes 60 to 99 of out become zero.
  std::fill(out.begin() + static_cast<std::ptrdiff_t>(*got), out.end(), std::uint8_t{0});
  return {};
}

Status ReadOnlyFile::ReadExact(std::uint64_t offset, std::span<std::uint8_t> out) const {
  auto got = ReadUpTo(offset, out);
  if (!got) return got.error();
  // For offset 1000 with 100 bytes wanted and 40 read, the message reports 1040 reached of 1100.
  if (*got != out.size()) {
    return MakeError(ErrorKind::TooShort,
                     Msg(MessageId::FileEndsEarly, DisplayPath(path_), offset + *got, offset + out.size()));
  }
  return {};
}

}  // namespace memmerge
