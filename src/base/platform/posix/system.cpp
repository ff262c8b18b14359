// Text, processes, memory, places and the console on POSIX systems.
#include <mntent.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <set>
#include <streambuf>
#include <string>
#include <string_view>
#include <system_error>

#include "base/platform/platform.h"
#include "base/system_reason.h"

namespace memmerge::platform {

// File names are bytes here; they are shown as they are, UTF-8 or not.
std::filesystem::path PathFromUtf8(std::string_view text) { return std::filesystem::path(std::string(text)); }

std::string Utf8Of(const std::filesystem::path& path) { return path.native(); }

std::string ShellArgument(const std::filesystem::path& path) {
  // Inside single quotes sh takes every byte as it is; a quote itself ends the quoted
  // part, is given escaped, and a new quoted part begins.
  std::string quoted = "'";
  for (char c : path.native()) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

std::uint64_t CurrentProcessId() { return static_cast<std::uint64_t>(::getpid()); }

bool ProcessAlive(std::uint64_t id) {
  // 0 and values beyond pid_t would make kill() address a group or every process; no
  // process can be said to be gone by such an id.
  if (id < 1 || id > static_cast<std::uint64_t>(std::numeric_limits<pid_t>::max())) return true;
  const auto pid = static_cast<pid_t>(id);
  if (pid == ::getpid()) return true;
  return ::kill(pid, 0) == 0 || errno != ESRCH;
}

void* AllocatePages(std::size_t bytes) {
  void* memory = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (memory == MAP_FAILED) return nullptr;
#ifdef MADV_HUGEPAGE
  ::madvise(memory, bytes, MADV_HUGEPAGE);  // a hint; without it the buffer still works
#endif
  return memory;
}

void FreePages(void* memory, std::size_t bytes) { ::munmap(memory, bytes); }

namespace {

// Mounted file systems a user keeps files on: those of a block device, and network file
// systems. Kernel and memory file systems (proc, sysfs, cgroup, tmpfs) are none of these.
bool HoldsFiles(const mntent& mount) {
  const std::string_view device = mount.mnt_fsname;
  const std::string_view type = mount.mnt_type;
  static const std::set<std::string_view> kNetwork = {"nfs", "nfs4", "cifs", "smb3", "smbfs", "9p", "fuse.sshfs"};
  return device.starts_with("/dev/") || kNetwork.count(type) != 0;
}

bool ReadableDirectory(const char* path) {
  struct stat info {};
  return ::stat(path, &info) == 0 && S_ISDIR(info.st_mode) && ::access(path, R_OK | X_OK) == 0;
}

}  // namespace

std::vector<std::filesystem::path> Drives() {
  std::vector<std::filesystem::path> drives = {"/"};
  if (FILE* table = ::setmntent("/proc/self/mounts", "r")) {
    mntent entry{};
    char buffer[4096];
    while (::getmntent_r(table, &entry, buffer, sizeof buffer) != nullptr) {
      if (HoldsFiles(entry) && ReadableDirectory(entry.mnt_dir)) drives.emplace_back(entry.mnt_dir);
    }
    ::endmntent(table);
  }
  std::sort(drives.begin(), drives.end());
  drives.erase(std::unique(drives.begin(), drives.end()), drives.end());
  return drives;
}

std::string DefaultOutputDirectory() {
  std::error_code error;
  std::filesystem::path temp = std::filesystem::temp_directory_path(error);
  if (error || temp.empty()) temp = "/tmp";
  std::string text = temp.native();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  if (text != "/") text += '/';
  return text;
}

std::vector<std::string> CommandLineArguments(int argc, char** argv) {
  if (argc < 1) return {};
  return std::vector<std::string>(argv + 1, argv + argc);
}

namespace {

// UTF-8 out to a standard descriptor as it is, remembering the first failed write: the
// library's own streams would only say that something failed, not what.
class DescriptorBuffer final : public std::streambuf {
 public:
  // As the C library buffers its standard output: by line on a terminal, where each line
  // is news, else in blocks.
  DescriptorBuffer(int descriptor, bool unbuffered)
      : descriptor_(descriptor), unbuffered_(unbuffered), by_line_(::isatty(descriptor) == 1) {}
  ~DescriptorBuffer() override { Flush(); }

  int first_error() const { return first_error_; }

 protected:
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    pending_ += traits_type::to_char_type(c);
    if (unbuffered_ || pending_.size() >= 4096 || (by_line_ && c == '\n')) Flush();
    return c;
  }
  std::streamsize xsputn(const char* text, std::streamsize count) override {
    pending_.append(text, static_cast<std::size_t>(count));
    if (unbuffered_ || pending_.size() >= 4096 ||
        (by_line_ && std::string_view(text, static_cast<std::size_t>(count)).find('\n') != std::string_view::npos)) {
      Flush();
    }
    return count;
  }
  int sync() override {
    Flush();
    return first_error_ == 0 ? 0 : -1;
  }

 private:
  void Flush() {
    std::size_t done = 0;
    while (done < pending_.size()) {
      const ssize_t wrote = ::write(descriptor_, pending_.data() + done, pending_.size() - done);
      if (wrote < 0 && errno == EINTR) continue;
      if (wrote <= 0) {
        const int error = wrote < 0 ? errno : ENOSPC;
        if (error == EPIPE) EndInterrupted(Interruption::BrokenPipe);
        if (first_error_ == 0) first_error_ = error;
        break;  // what could not be written is dropped; FinishOutput tells
      }
      done += static_cast<std::size_t>(wrote);
    }
    pending_.clear();
  }

  int descriptor_;
  bool unbuffered_;
  bool by_line_;
  int first_error_ = 0;
  std::string pending_;
};

}  // namespace

struct StandardStreams::State {
  DescriptorBuffer out_buffer{STDOUT_FILENO, false};
  DescriptorBuffer err_buffer{STDERR_FILENO, true};
  std::ostream out{&out_buffer};
  std::ostream err{&err_buffer};
};

StandardStreams::StandardStreams() : state_(std::make_unique<State>()) {}
StandardStreams::~StandardStreams() {
  state_->out.flush();
  state_->err.flush();
}
std::ostream& StandardStreams::out() { return state_->out; }
std::ostream& StandardStreams::err() { return state_->err; }

SystemStatus StandardStreams::FinishOutput() {
  state_->out.flush();
  if (const int error = state_->out_buffer.first_error(); error != 0) {
    return SystemError{SystemCode::Other, SystemReason(error)};
  }
  return {};
}

}  // namespace memmerge::platform
