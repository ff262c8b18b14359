#include "catalogue/mem_listing.h"

#include <system_error>

#include "memfile/file_io.h"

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

Error ListingError(const std::filesystem::path& directory, const std::error_code& error) {
  return MakeError(ErrorKind::CannotOpen, DisplayPath(directory) + ": cannot list directory: " + error.message());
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
  std::error_code error;
  std::filesystem::directory_iterator it(directory, error);
  if (error) return ListingError(directory, error);
  std::vector<std::string> names;
  for (const std::filesystem::directory_iterator end; it != end; it.increment(error)) {
    if (error) return ListingError(directory, error);
    std::string name = it->path().filename().string();
    if (!IsMemFileName(name)) continue;
    // The type comes with the directory entry; only a symbolic link costs a stat. An
    // entry that vanished meanwhile is no file of the directory any more.
    std::error_code type_error;
    if (!it->is_regular_file(type_error)) continue;
    names.push_back(std::move(name));
  }
  if (error) return ListingError(directory, error);
  return names;
}

}  // namespace memmerge
