// Text, processes, memory, places and the console on POSIX systems.
#include <mntent.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <iostream>
#include <limits>
#include <set>
#include <system_error>

#include "base/platform/platform.h"

namespace memmerge::platform {

// File names are bytes here; they are shown as they are, UTF-8 or not.
std::filesystem::path PathFromUtf8(std::string_view text) { return std::filesystem::path(std::string(text)); }

std::string Utf8Of(const std::filesystem::path& path) { return path.native(); }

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

// The terminal takes UTF-8 as it is.
struct StandardStreams::State {};

StandardStreams::StandardStreams() = default;
StandardStreams::~StandardStreams() = default;
std::ostream& StandardStreams::out() { return std::cout; }
std::ostream& StandardStreams::err() { return std::cerr; }

}  // namespace memmerge::platform
