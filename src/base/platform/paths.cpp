#include "base/platform/platform.h"

namespace memmerge::platform {

std::filesystem::path PathInDirectory(const std::filesystem::path& directory, std::string_view name) {
  // Joined as text: path's operator/ would drop the directory for a name that starts
  // with a separator.
  std::filesystem::path::string_type joined = directory.native();
  const bool ends_in_separator =
      !joined.empty() && (joined.back() == std::filesystem::path::preferred_separator || joined.back() == '/');
  // "C:" names the drive's current directory, as "C:A.MEM" names a file in it.
  const std::filesystem::path::string_type root_name = directory.root_name().native();
  const bool drive_alone = !root_name.empty() && root_name.back() == ':' && joined == root_name;
  if (!joined.empty() && !ends_in_separator && !drive_alone) joined += std::filesystem::path::preferred_separator;
  joined += PathFromUtf8(name).native();
  return joined;
}

}  // namespace memmerge::platform
