#include "merge/output_path.h"

#include <system_error>

namespace memmerge {

std::string DefaultOutputPrefix() {
#ifdef _WIN32
  return "c:\\temp\\Σ";
#else
  std::error_code error;
  std::filesystem::path temp = std::filesystem::temp_directory_path(error);
  if (error || temp.empty()) temp = "/tmp";
  std::string text = temp.string();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return text + "/Σ";
#endif
}

std::filesystem::path OutputPathFor(const std::string& prefix, const std::string& master_name) {
  return std::filesystem::path(prefix + master_name);
}

std::filesystem::path SourcePath(const std::filesystem::path& directory, const std::string& name) {
  return directory / name;
}

}  // namespace memmerge
