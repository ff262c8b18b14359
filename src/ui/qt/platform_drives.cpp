/*
 * Lists the mounted volumes that are valid and ready as native-separator paths and adds the file
 * system root if no volume gave it. It then sorts them and removes duplicates, so each path
 * appears once, in order.
 */
#include "ui/qt/platform_drives.h"

#include <QDir>
#include <QStorageInfo>
#include <algorithm>

#include "ui/qt/path_text.h"

namespace memmerge::ui::qt {

std::vector<std::filesystem::path> PlatformDrives() {
  std::vector<std::filesystem::path> drives;
  for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
    if (volume.isValid() && volume.isReady()) drives.push_back(PathOf(QDir::toNativeSeparators(volume.rootPath())));
  }
  const std::filesystem::path root = PathOf(QDir::toNativeSeparators(QDir::rootPath()));
  if (std::find(drives.begin(), drives.end(), root) == drives.end()) drives.push_back(root);
  std::sort(drives.begin(), drives.end());
  drives.erase(std::unique(drives.begin(), drives.end()), drives.end());
  return drives;
}

}  // namespace memmerge::ui::qt
