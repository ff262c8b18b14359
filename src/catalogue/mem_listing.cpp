#include "catalogue/mem_listing.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "memfile/file_io.h"
#include "memfile/system_reason.h"

namespace memmerge {
namespace {

bool EqualsIgnoringCase(std::string_view text, std::string_view lower) {
  if (text.size() != lower.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != lower[i]) return false;
  }
  return true;
}

Error ListingError(const std::filesystem::path& directory, int error) {
  return MakeError(ErrorKind::CannotOpen,
                   Msg(MessageId::CannotListDirectory, DisplayPath(directory), SystemReason(error)));
}

// The entry's type comes with the directory entry on most file systems; a symbolic link,
// or a file system that does not tell, costs one stat (which follows links).
bool IsRegularFile(DIR* stream, const dirent& entry) {
  if (entry.d_type == DT_REG) return true;
  if (entry.d_type != DT_LNK && entry.d_type != DT_UNKNOWN) return false;
  struct stat info {};
  return ::fstatat(::dirfd(stream), entry.d_name, &info, 0) == 0 && S_ISREG(info.st_mode);
}

}  // namespace

bool IsMemFileName(std::string_view name) {
  if (name.empty() || name.front() == '.') return false;
  const auto dot = name.rfind('.');
  return dot != std::string_view::npos && EqualsIgnoringCase(name.substr(dot + 1), "mem");
}

std::filesystem::path PathInDirectory(const std::filesystem::path& directory, std::string_view name) {
  // Joined as text: path's operator/ would drop the directory for a name that starts
  // with a separator.
  std::string joined = directory.native();
  if (!joined.empty() && joined.back() != std::filesystem::path::preferred_separator) {
    joined += std::filesystem::path::preferred_separator;
  }
  joined += name;
  return joined;
}

Result<std::vector<std::string>> ListMemFiles(const std::filesystem::path& directory) {
  // readdir rather than std::filesystem's iterator: no path object per entry, which
  // in a directory of ten thousand recordings costs as much as reading their headers.
  const std::unique_ptr<DIR, int (*)(DIR*)> stream(::opendir(directory.c_str()), &::closedir);
  if (!stream) return ListingError(directory, errno);
  std::vector<std::string> names;
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(stream.get());
    if (entry == nullptr) {
      if (errno != 0) return ListingError(directory, errno);
      break;
    }
    const std::string_view name = entry->d_name;
    if (!IsMemFileName(name) || !IsRegularFile(stream.get(), *entry)) continue;
    names.emplace_back(name);
  }
  return names;
}

}  // namespace memmerge
