#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace memmerge {

/// Whether a bare file name is one of a directory's MEM files by its name: the extension
/// ".mem" in any letter case ("A0001.MEM", "a.Mem"), and not a hidden dot-file.
bool IsMemFileName(std::string_view name);

/// The bare names of the directory's regular files that IsMemFileName accepts, in the
/// order the file system returns them; subdirectories (also one named x.mem) are left
/// out. CannotOpen naming the directory when it cannot be listed.
Result<std::vector<std::string>> ListMemFiles(const std::filesystem::path& directory);

}  // namespace memmerge
