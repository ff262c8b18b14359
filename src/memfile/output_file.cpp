#include "memfile/output_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstring>
#include <memory>
#include <random>
#include <utility>

#include "memfile/file_io.h"
#include "memfile/system_reason.h"

namespace memmerge {

namespace {

std::filesystem::path DirectoryOf(const std::filesystem::path& target) {
  return target.has_parent_path() ? target.parent_path() : ".";
}

// Digits only, no sign, no leading blank: the form the name was written in.
bool ParseDecimal(std::string_view text, long long& value) {
  if (text.empty() || text.size() > 18) return false;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size() && text.front() != '-';
}

// The process id in ".NAME.memmerge-partial-PID-N" when entry is such a name of this
// target; 0 otherwise.
pid_t PartialWriterOf(std::string_view entry, std::string_view target_name) {
  const std::string prefix = "." + std::string(target_name) + std::string(kPartialMarker);
  if (entry.size() <= prefix.size() || entry.substr(0, prefix.size()) != prefix) return 0;
  const std::string_view numbers = entry.substr(prefix.size());
  const auto dash = numbers.find('-');
  long long pid = 0, n = 0;
  if (dash == std::string_view::npos || !ParseDecimal(numbers.substr(0, dash), pid) ||
      !ParseDecimal(numbers.substr(dash + 1), n)) {
    return 0;
  }
  // 0 and values beyond pid_t would make kill() address a group or every process.
  if (pid < 1 || pid > INT_MAX) return 0;
  return static_cast<pid_t>(pid);
}

bool ProcessAlive(pid_t pid) {
  if (pid == ::getpid()) return true;
  return ::kill(pid, 0) == 0 || errno != ESRCH;
}

// Unlinks the file only when nobody holds its lock and the name still names the file
// that was checked. A writer takes the lock right after creating its file; the process
// test covers the moment in between, and the lock covers a writer whose id this
// process cannot see (another pid namespace).
bool RemoveIfAbandoned(int directory_fd, const char* name) {
  const int fd = ::openat(directory_fd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return false;
  bool removed = false;
  struct stat opened = {};
  struct stat named = {};
  if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
      ::fstatat(directory_fd, name, &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_dev == opened.st_dev &&
      named.st_ino == opened.st_ino) {
    removed = ::unlinkat(directory_fd, name, 0) == 0;
  }
  ::close(fd);
  return removed;
}

}  // namespace

bool IsPartialOutputName(std::string_view file_name) {
  return !file_name.empty() && file_name.front() == '.' && file_name.find(kPartialMarker) != std::string_view::npos;
}

std::vector<std::filesystem::path> RemoveAbandonedPartials(const std::filesystem::path& target) {
  std::vector<std::filesystem::path> removed;
  const std::string target_name = target.filename().string();
  if (target_name.empty()) return removed;
  const std::filesystem::path directory = DirectoryOf(target);
  const std::unique_ptr<DIR, int (*)(DIR*)> stream(::opendir(directory.c_str()), &::closedir);
  if (!stream) return removed;
  std::vector<std::string> candidates;
  while (const dirent* entry = ::readdir(stream.get())) {
    const pid_t writer = PartialWriterOf(entry->d_name, target_name);
    if (writer != 0 && !ProcessAlive(writer)) candidates.emplace_back(entry->d_name);
  }
  for (const std::string& name : candidates) {
    if (RemoveIfAbandoned(::dirfd(stream.get()), name.c_str())) removed.push_back(directory / name);
  }
  return removed;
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

Error StagedOutputFile::Failure(MessageId what, int error_number) const {
  return MakeError(ErrorKind::WriteFailed, Msg(what, DisplayPath(target_), SystemReason(error_number)));
}

Result<StagedOutputFile> StagedOutputFile::Create(const std::filesystem::path& target) {
  const std::filesystem::path directory = DirectoryOf(target);
  const std::string name = target.filename().string();
  if (name.empty()) return MakeError(ErrorKind::WriteFailed, Msg(MessageId::OutputNamesNoFile, DisplayPath(target)));
  RemoveAbandonedPartials(target);

  std::random_device seed;
  std::mt19937_64 random(seed());
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string staging_name = "." + name + std::string(kPartialMarker) + std::to_string(::getpid()) + "-" +
                                     std::to_string(random() % 1'000'000'000);
    const std::filesystem::path staging = directory / staging_name;
    // 0666 before the umask, like any new file the user creates.
    const int fd = ::open(staging.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      // Tells RemoveAbandonedPartials in other processes that the file is being written.
      // A file system without locks leaves the process id as the only sign.
      ::flock(fd, LOCK_EX | LOCK_NB);
      return StagedOutputFile(target, staging, fd);
    }
    if (errno == EEXIST) continue;
    const int error = errno;
    if (error == ENOENT || error == ENOTDIR) {
      return MakeError(ErrorKind::WriteFailed,
                       Msg(MessageId::OutputDirectoryMissing, DisplayPath(target), DisplayPath(directory)));
    }
    return MakeError(ErrorKind::WriteFailed,
                     Msg(MessageId::CannotCreateIn, DisplayPath(target), DisplayPath(directory), SystemReason(error)));
  }
  return MakeError(ErrorKind::WriteFailed, Msg(MessageId::NoFreeTemporaryName, DisplayPath(target)));
}

Status StagedOutputFile::Write(std::span<const std::uint8_t> bytes) {
  if (fd_ < 0) return MakeError(ErrorKind::WriteFailed, Msg(MessageId::OutputClosed, DisplayPath(target_)));
  std::size_t done = 0;
  while (done < bytes.size()) {
    const std::size_t chunk = std::min<std::size_t>(bytes.size() - done, std::size_t{1} << 30);
    const ssize_t wrote = ::write(fd_, bytes.data() + done, chunk);
    if (wrote < 0) {
      if (errno == EINTR) continue;
      return Failure(MessageId::WriteFailed, errno);
    }
    if (wrote == 0) return Failure(MessageId::WriteFailed, ENOSPC);
    done += static_cast<std::size_t>(wrote);
  }
  return {};
}

Status StagedOutputFile::WriteAt(std::uint64_t offset, std::span<const std::uint8_t> bytes) {
  if (fd_ < 0) return MakeError(ErrorKind::WriteFailed, Msg(MessageId::OutputClosed, DisplayPath(target_)));
  std::size_t done = 0;
  while (done < bytes.size()) {
    const std::size_t chunk = std::min<std::size_t>(bytes.size() - done, std::size_t{1} << 30);
    const ssize_t wrote = ::pwrite(fd_, bytes.data() + done, chunk, static_cast<off_t>(offset + done));
    if (wrote < 0) {
      if (errno == EINTR) continue;
      return Failure(MessageId::WriteFailed, errno);
    }
    if (wrote == 0) return Failure(MessageId::WriteFailed, ENOSPC);
    done += static_cast<std::size_t>(wrote);
  }
  return {};
}

void StagedOutputFile::ReleaseLockForLibrary() {
  if (fd_ >= 0) ::flock(fd_, LOCK_UN);
}

Status StagedOutputFile::Commit() {
  if (fd_ < 0) return MakeError(ErrorKind::WriteFailed, Msg(MessageId::OutputClosed, DisplayPath(target_)));
  if (::fsync(fd_) != 0) return Failure(MessageId::FlushFailed, errno);
  if (::close(std::exchange(fd_, -1)) != 0) return Failure(MessageId::CloseFailed, errno);
  if (::rename(staging_.c_str(), target_.c_str()) != 0) return Failure(MessageId::CannotPutInPlace, errno);
  committed_ = true;
  // The rename itself is durable only once the directory is flushed.
  const std::filesystem::path directory = DirectoryOf(target_);
  const int dir_fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir_fd >= 0) {
    ::fsync(dir_fd);
    ::close(dir_fd);
  }
  return {};
}

}  // namespace memmerge
