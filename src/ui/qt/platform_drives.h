#pragma once

#include <filesystem>
#include <vector>

namespace memmerge::ui::qt {

/// The drives a drive list offers: the mounted, readable volumes (drive letters where
/// the platform has them), by path, the file system's root always among them.
std::vector<std::filesystem::path> PlatformDrives();

}  // namespace memmerge::ui::qt
