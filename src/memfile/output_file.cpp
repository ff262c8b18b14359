#include "memfile/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <random>
#include <utility>

#include "memfile/file_io.h"

namespace memmerge {

bool IsPartialOutputName(std::string_view file_name) {
  return !file_name.empty() && file_name.front() == '.' && file_name.find(kPartialMarker) != std::string_view::npos;
}

StagedOutputFile::StagedOutputFile(std::filesystem::path target, std::filesystem::path staging, int fd)
    : target_(std::move(target)), staging_(std::move(staging)), fd_(fd) {}

StagedOutputFile::StagedOutputFile(StagedOutputFile&& other) noexcept
    : target_(std::move(other.target_)),
      staging_(std::move(other.staging_)),
      fd_(std::exchange(other.fd_, -1)),
      committed_(std::exchange(other.committed_, true)) {}

StagedOutputFile::~StagedOutputFile() { Discard(); }

void StagedOutputFile::Discard() {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  if (!committed_ && !staging_.empty()) {
    ::unlink(staging_.c_str());
    committed_ = true;
  }
}

Error StagedOutputFile::Failure(const std::string& what, int error_number) const {
  return MakeError(ErrorKind::WriteFailed, DisplayPath(target_) + ": " + what + ": " + std::strerror(error_number));
}

Result<StagedOutputFile> StagedOutputFile::Create(const std::filesystem::path& target) {
  const std::filesystem::path directory = target.has_parent_path() ? target.parent_path() : ".";
  const std::string name = target.filename().string();
  if (name.empty()) return MakeError(ErrorKind::WriteFailed, DisplayPath(target) + ": output path names no file");

  std::random_device seed;
  std::mt19937_64 random(seed());
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string staging_name = "." + name + std::string(kPartialMarker) + std::to_string(::getpid()) + "-" +
                                     std::to_string(random() % 1'000'000'000);
    const std::filesystem::path staging = directory / staging_name;
    // 0666 before the umask, like any new file the user creates.
    const int fd = ::open(staging.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) return StagedOutputFile(target, staging, fd);
    if (errno == EEXIST) continue;
    const int error = errno;
    if (error == ENOENT || error == ENOTDIR) {
      return MakeError(ErrorKind::WriteFailed,
                       DisplayPath(target) + ": output directory " + DisplayPath(directory) + " does not exist");
    }
    return MakeError(ErrorKind::WriteFailed, DisplayPath(target) + ": cannot create a file in " +
                                                 DisplayPath(directory) + ": " + std::strerror(error));
  }
  return MakeError(ErrorKind::WriteFailed, DisplayPath(target) + ": cannot find a free temporary name");
}

Status StagedOutputFile::Write(std::span<const std::uint8_t> bytes) {
  if (fd_ < 0) return MakeError(ErrorKind::WriteFailed, DisplayPath(target_) + ": file is closed");
  std::size_t done = 0;
  while (done < bytes.size()) {
    const std::size_t chunk = std::min<std::size_t>(bytes.size() - done, std::size_t{1} << 30);
    const ssize_t wrote = ::write(fd_, bytes.data() + done, chunk);
    if (wrote < 0) {
      if (errno == EINTR) continue;
      return Failure("write failed", errno);
    }
    if (wrote == 0) return Failure("write failed", ENOSPC);
    done += static_cast<std::size_t>(wrote);
  }
  return {};
}

Status StagedOutputFile::Commit() {
  if (fd_ < 0) return MakeError(ErrorKind::WriteFailed, DisplayPath(target_) + ": file is closed");
  if (::fsync(fd_) != 0) return Failure("flush to disk failed", errno);
  if (::close(std::exchange(fd_, -1)) != 0) return Failure("close failed", errno);
  if (::rename(staging_.c_str(), target_.c_str()) != 0) return Failure("cannot put the file in place", errno);
  committed_ = true;
  // The rename itself is durable only once the directory is flushed.
  const std::filesystem::path directory = target_.has_parent_path() ? target_.parent_path() : ".";
  const int dir_fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir_fd >= 0) {
    ::fsync(dir_fd);
    ::close(dir_fd);
  }
  return {};
}

}  // namespace memmerge
