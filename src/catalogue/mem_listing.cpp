/*
 * Filters a directory listing down to the regular files whose names end in ".mem" in any letter
 * case, and returns them in the order the file system lists them.
 */
#include "catalogue/mem_listing.h"

#include "base/file_io.h"
#include "base/platform/platform.h"

namespace memmerge {
namespace {

// lower must already be lower case, because only ASCII A to Z in text are folded; other bytes,
// including those of UTF-8 names, compare as they are.
bool EqualsIgnoringCase(std::string_view text, std::string_view lower) {
  if (text.size() != lower.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != lower[i]) return false;
  }
  return true;
}

}  // namespace

bool IsMemFileName(std::string_view name) {
  // A name such as ".mem" starts with a dot and is rejected as a dot-file.
  if (name.empty() || name.front() == '.') return false;
  const auto dot = name.rfind('.');
  // rfind takes the last dot, so "a.b.MEM" passes while "a.mem.bak" is checked as "bak" and fails.
  return dot != std::string_view::npos && EqualsIgnoringCase(name.substr(dot + 1), "mem");
}

Result<std::vector<std::string>> ListMemFiles(const std::filesystem::path& directory) {
  std::vector<std::string> names;
  const auto listed = platform::ListDirectory(directory, [&](const platform::DirectoryEntry& entry) {
    // The name first: the entry's type may cost a question to the file system.
    if (IsMemFileName(entry.name()) && entry.IsRegularFile()) names.emplace_back(entry.name());
  });
  if (!listed) {
    // The error names the directory as DisplayPath shows it and keeps the system's reason for the
    // failure.
    return MakeError(ErrorKind::CannotOpen,
                     Msg(MessageId::CannotListDirectory, DisplayPath(directory), listed.error().reason));
  }
  return names;
}

}  // namespace memmerge
