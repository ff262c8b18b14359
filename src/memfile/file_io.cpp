/*
 * Owns a POSIX descriptor opened read-only on a regular file and reads byte ranges by offset with
 * pread, which leaves the file position unchanged. Open is the only way to get an instance. The
 * move operations hand the descriptor over and leave -1 behind, so only one owner closes it.
 * ReadUpTo does the looping read; ReadPadded and ReadExact differ only in what a short read at the
 * end of the file means.
 */
#include "memfile/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "memfile/system_reason.h"

namespace memmerge {

std::string DisplayPath(const std::filesystem::path& path) { return path.string(); }

ReadOnlyFile::ReadOnlyFile(std::filesystem::path path, int fd, std::uint64_t size)
    : path_(std::move(path)), fd_(fd), size_(size) {}

ReadOnlyFile::ReadOnlyFile(ReadOnlyFile&& other) noexcept
    : path_(std::move(other.path_)), fd_(std::exchange(other.fd_, -1)), size_(other.size_) {}

ReadOnlyFile& ReadOnlyFile::operator=(ReadOnlyFile&& other) noexcept {
  if (this != &other) {
    // Closes the descriptor this object held before taking over the other's, so it is not leaked.
    if (fd_ >= 0) ::close(fd_);
    path_ = std::move(other.path_);
    fd_ = std::exchange(other.fd_, -1);
    size_ = other.size_;
  }
  return *this;
}

ReadOnlyFile::~ReadOnlyFile() {
  if (fd_ >= 0) ::close(fd_);
}

Result<ReadOnlyFile> ReadOnlyFile::Open(const std::filesystem::path& path) {
  const std::string name = DisplayPath(path);
  if (path.empty()) return MakeError(ErrorKind::CannotOpen, Msg(MessageId::NoFileNameGiven));
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return MakeError(ErrorKind::CannotOpen, Msg(MessageId::CannotOpenFile, name, SystemReason(errno)));
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    // errno is saved first because close() may overwrite it.
    const int error = errno;
    ::close(fd);
    return MakeError(ErrorKind::CannotOpen, Msg(MessageId::CannotOpenFile, name, SystemReason(error)));
  }
  if (S_ISDIR(info.st_mode)) {
    ::close(fd);
    return MakeError(ErrorKind::CannotOpen, Msg(MessageId::CannotOpenFile, name, Msg(MessageId::IsADirectory)));
  }
  if (!S_ISREG(info.st_mode)) {
    ::close(fd);
    return MakeError(ErrorKind::CannotOpen, Msg(MessageId::CannotOpenFile, name, Msg(MessageId::NotARegularFile)));
  }
  // O_NONBLOCK only kept open() from hanging on a FIFO; regular files ignore it.
  return ReadOnlyFile(path, fd, static_cast<std::uint64_t>(info.st_size));
}

Result<std::size_t> ReadOnlyFile::ReadUpTo(std::uint64_t offset, std::span<std::uint8_t> out) const {
  std::size_t done = 0;
  while (done < out.size()) {
    // Each pread asks for at most 2^30 bytes, so a larger span takes several calls.
    const std::size_t chunk = std::min<std::size_t>(out.size() - done, std::size_t{1} << 30);
    const ssize_t got = ::pread(fd_, out.data() + done, chunk, static_cast<off_t>(offset + done));
    if (got < 0) {
      // An interrupted call retries the same chunk; any other error ends the read with ReadFailed.
      if (errno == EINTR) continue;
      return MakeError(ErrorKind::ReadFailed, Msg(MessageId::ReadFailed, DisplayPath(path_), SystemReason(errno)));
    }
    // A return of 0 means end of file, so done ends up smaller than out.size().
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  return done;
}

Status ReadOnlyFile::ReadPadded(std::uint64_t offset, std::span<std::uint8_t> out) const {
  auto got = ReadUpTo(offset, out);
  if (!got) return got.error();
  // Example: a 100-byte file, offset 90 and a 16-byte out give 10 read bytes, and bytes 10 to 15
  // of out become 0.
  std::fill(out.begin() + static_cast<std::ptrdiff_t>(*got), out.end(), std::uint8_t{0});
  return {};
}

Status ReadOnlyFile::ReadExact(std::uint64_t offset, std::span<std::uint8_t> out) const {
  auto got = ReadUpTo(offset, out);
  if (!got) return got.error();
  // In the same example ReadExact fails with FileEndsEarly, naming 100 where the file ends and 106
  // where out would end.
  if (*got != out.size()) {
    return MakeError(ErrorKind::TooShort,
                     Msg(MessageId::FileEndsEarly, DisplayPath(path_), offset + *got, offset + out.size()));
  }
  return {};
}

}  // namespace memmerge
