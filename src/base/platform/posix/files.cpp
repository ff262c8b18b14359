// Files and directories on POSIX systems.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>

#include "base/platform/platform.h"
#include "base/system_reason.h"

namespace memmerge::platform {
namespace {

SystemError FromErrno(int error) {
  SystemCode code = SystemCode::Other;
  if (error == ENOENT || error == ENOTDIR) code = SystemCode::NotFound;
  if (error == EEXIST) code = SystemCode::AlreadyExists;
  return {code, SystemReason(error)};
}

SystemError LastError() { return FromErrno(errno); }

int Descriptor(const File& file) { return static_cast<int>(file.native()); }

// Up to out.size() bytes from offset, stopping early only at the end of the file. At most
// a gibibyte a call: some systems refuse larger counts.
SystemResult<std::size_t> ReadUpTo(int fd, std::uint64_t offset, std::span<std::uint8_t> out) {
  std::size_t done = 0;
  while (done < out.size()) {
    const std::size_t chunk = std::min<std::size_t>(out.size() - done, std::size_t{1} << 30);
    const ssize_t got = ::pread(fd, out.data() + done, chunk, static_cast<off_t>(offset + done));
    if (got < 0) {
      if (errno == EINTR) continue;
      return LastError();
    }
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  return done;
}

}  // namespace

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    (void)Close();
    native_ = std::exchange(other.native_, kClosed);
  }
  return *this;
}

File::~File() { (void)Close(); }

SystemStatus File::Close() {
  if (native_ == kClosed) return {};
  const int fd = static_cast<int>(std::exchange(native_, kClosed));
  if (::close(fd) != 0) return LastError();
  return {};
}

SystemResult<File> OpenForReading(const std::filesystem::path& path) {
  // O_NONBLOCK keeps open() from hanging on a FIFO; regular files ignore it.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return LastError();
  return File(fd);
}

SystemResult<FileStatus> StatusOf(const File& file) {
  struct stat info {};
  if (::fstat(Descriptor(file), &info) != 0) return LastError();
  FileStatus status;
  status.type = S_ISREG(info.st_mode)   ? FileType::Regular
                : S_ISDIR(info.st_mode) ? FileType::Directory
                                        : FileType::Other;
  status.size = static_cast<std::uint64_t>(info.st_size);
  return status;
}

SystemResult<std::size_t> ReadAt(const File& file, std::uint64_t offset, std::span<std::uint8_t> out) {
  return ReadUpTo(Descriptor(file), offset, out);
}

SystemResult<std::size_t, FileStartFailure> ReadFileStart(const std::filesystem::path& path,
                                                          std::span<std::uint8_t> out) {
  // No fstat: the catalogue reads thousands of these and should cost little beyond open,
  // read and close. A name that became a directory fails the read with EISDIR; a FIFO
  // opened non-blocking reads nothing.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return FileStartFailure{FileStartFailure::Open, LastError()};
  auto got = ReadUpTo(fd, 0, out);
  ::close(fd);
  if (!got) return FileStartFailure{FileStartFailure::Read, got.error()};
  return *got;
}

SystemResult<File> CreateNewFile(const std::filesystem::path& path) {
  // 0666 before the umask, like any new file the user creates.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return LastError();
  // Tells RemoveIfAbandoned in other processes that the file is being written. A file
  // system without locks leaves the process id in the name as the only sign.
  ::flock(fd, LOCK_EX | LOCK_NB);
  return File(fd);
}

namespace {

// A write may take less than asked (a signal, a pipe, a limit): go on from where it
// stopped, in pieces of at most 1 GiB, which every system takes in one call.
template <class WriteSome>
SystemStatus WriteWhole(std::span<const std::uint8_t> bytes, WriteSome write_some) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const std::size_t chunk = std::min<std::size_t>(bytes.size() - done, std::size_t{1} << 30);
    const ssize_t wrote = write_some(done, chunk);
    if (wrote < 0) {
      if (errno == EINTR) continue;
      return LastError();
    }
    if (wrote == 0) return FromErrno(ENOSPC);
    done += static_cast<std::size_t>(wrote);
  }
  return {};
}

}  // namespace

SystemStatus WriteAll(File& file, std::span<const std::uint8_t> bytes) {
  return WriteWhole(bytes, [&](std::size_t done, std::size_t chunk) {
    return ::write(Descriptor(file), bytes.data() + done, chunk);
  });
}

SystemStatus WriteAllAt(File& file, std::uint64_t offset, std::span<const std::uint8_t> bytes) {
  return WriteWhole(bytes, [&](std::size_t done, std::size_t chunk) {
    return ::pwrite(Descriptor(file), bytes.data() + done, chunk, static_cast<off_t>(offset + done));
  });
}

SystemStatus ShareWithOtherWriters(File& file, const std::filesystem::path&) {
  // A second open for writing always succeeds here; a library's own flock would not.
  if (::flock(Descriptor(file), LOCK_UN) != 0) return LastError();
  return {};
}

SystemStatus FlushToDisk(File& file) {
  if (::fsync(Descriptor(file)) != 0) return LastError();
  return {};
}

SystemStatus RenameOver(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (::rename(from.c_str(), to.c_str()) != 0) return LastError();
  // The rename itself is durable only once the directory is flushed.
  const std::filesystem::path directory = to.has_parent_path() ? to.parent_path() : ".";
  const int dir_fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir_fd >= 0) {
    ::fsync(dir_fd);
    ::close(dir_fd);
  }
  return {};
}

SystemStatus RemoveFile(const std::filesystem::path& path) {
  if (::unlink(path.c_str()) != 0) return LastError();
  return {};
}

SystemStatus MakeDirectory(const std::filesystem::path& path) {
  if (::mkdir(path.c_str(), 0777) != 0) return LastError();
  return {};
}

bool RemoveIfAbandoned(const std::filesystem::path& directory, std::string_view name_view) {
  const std::string name(name_view);
  const int directory_fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (directory_fd < 0) return false;
  // A writer takes the lock right after creating its file; the caller's test of the
  // process id covers the moment in between, and the lock covers a writer whose id this
  // process cannot see (another pid namespace). The name is unlinked only while it still
  // names the file that was checked.
  const int fd = ::openat(directory_fd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  bool removed = false;
  if (fd >= 0) {
    struct stat opened = {};
    struct stat named = {};
    if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        ::fstatat(directory_fd, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_dev == opened.st_dev &&
        named.st_ino == opened.st_ino) {
      removed = ::unlinkat(directory_fd, name.c_str(), 0) == 0;
    }
    ::close(fd);
  }
  ::close(directory_fd);
  return removed;
}

SystemStatus CheckNewFileName(const std::filesystem::path&) { return {}; }

namespace {

PlaceKind KindOf(mode_t mode) {
  if (S_ISREG(mode)) return PlaceKind::Regular;
  if (S_ISDIR(mode)) return PlaceKind::Directory;
  if (S_ISFIFO(mode)) return PlaceKind::Fifo;
  if (S_ISSOCK(mode)) return PlaceKind::Socket;
  return PlaceKind::Device;
}

}  // namespace

SystemResult<OutputPlace> InspectOutputPlace(const std::filesystem::path& path) {
  // The links are read one by one rather than resolved by realpath: a link whose end is
  // missing must still say where that end is, and nothing but the links may change the
  // path the caller gave.
  std::filesystem::path at = path;
  for (int links = 0; links <= 40; ++links) {
    struct stat info {};
    if (::lstat(at.c_str(), &info) != 0) {
      if (errno != ENOENT) return LastError();
      return OutputPlace{links == 0 ? PlaceKind::Nothing : PlaceKind::LinkToNothing, at};
    }
    if (!S_ISLNK(info.st_mode)) return OutputPlace{KindOf(info.st_mode), at};
    std::string leads_to(static_cast<std::size_t>(info.st_size > 0 ? info.st_size : 4095) + 1, '\0');
    const ssize_t length = ::readlink(at.c_str(), leads_to.data(), leads_to.size());
    if (length < 0) return LastError();
    // Changed into a longer link between the two calls: read it again.
    if (static_cast<std::size_t>(length) == leads_to.size()) continue;
    leads_to.resize(static_cast<std::size_t>(length));
    const std::filesystem::path next = leads_to;
    at = next.is_absolute() || !at.has_parent_path() ? next : at.parent_path() / next;
  }
  return FromErrno(ELOOP);
}

SystemStatus CheckCanCreateIn(const std::filesystem::path& directory) {
  // The effective user's rights, which creating the file would meet.
  if (::faccessat(AT_FDCWD, directory.c_str(), W_OK | X_OK, AT_EACCESS) != 0) return LastError();
  return {};
}

std::size_t LongestNameIn(const std::filesystem::path& directory) {
  const long longest = ::pathconf(directory.c_str(), _PC_NAME_MAX);
  return longest > 0 ? static_cast<std::size_t>(longest) : 255;
}

// The entry's type comes with the directory entry on most file systems; a symbolic link,
// or a file system that does not tell, costs one stat (which follows links).
bool DirectoryEntry::IsRegularFile() const {
  if (kind_ != Kind::Unknown) return kind_ == Kind::Regular;
  struct stat info {};
  return ::fstatat(static_cast<int>(directory_), std::string(name_).c_str(), &info, 0) == 0 && S_ISREG(info.st_mode);
}

SystemStatus ListDirectory(const std::filesystem::path& directory,
                           const std::function<void(const DirectoryEntry&)>& visit) {
  // readdir rather than std::filesystem's iterator: no path object per entry, which in
  // a directory of ten thousand recordings costs as much as reading their headers.
  const std::unique_ptr<DIR, int (*)(DIR*)> stream(::opendir(directory.c_str()), &::closedir);
  if (!stream) return LastError();
  const int directory_fd = ::dirfd(stream.get());
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(stream.get());
    if (entry == nullptr) {
      if (errno != 0) return LastError();
      return {};
    }
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    DirectoryEntry::Kind kind = DirectoryEntry::Kind::Other;
    if (entry->d_type == DT_REG) kind = DirectoryEntry::Kind::Regular;
    if (entry->d_type == DT_DIR) kind = DirectoryEntry::Kind::Directory;
    if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) kind = DirectoryEntry::Kind::Unknown;
    visit(DirectoryEntry(name, kind, directory_fd));
  }
}

}  // namespace memmerge::platform
