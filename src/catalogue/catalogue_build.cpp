#include "catalogue/catalogue_build.h"

#include <array>
#include <cstdint>

#include "catalogue/mem_listing.h"
#include "catalogue/selection_sort.h"
#include "memfile/file_io.h"
#include "memfile/header_block.h"

namespace memmerge {
namespace {

struct FileStamp {
  TimeStamp time = 0;
  bool recognised = false;
  std::string message;
};

FileStamp Unstamped(std::string message) { return {0, false, std::move(message)}; }

// The file is closed when this returns, before the next one is opened.
FileStamp StampFile(const std::filesystem::path& path) {
  auto file = ReadOnlyFile::Open(path);
  if (!file) return Unstamped(file.error().message);
  std::array<std::uint8_t, kIdentityBytes> first_bytes{};
  if (file->size() < first_bytes.size()) {
    return Unstamped(DisplayPath(path) + ": not a recognised recording: only " + std::to_string(file->size()) +
                     " bytes, fewer than the " + std::to_string(kIdentityBytes) + " that identify a recording");
  }
  if (auto read = file->ReadExact(0, first_bytes); !read) return Unstamped(read.error().message);
  const HeaderIdentity identity = IdentifyHeader(first_bytes);
  if (!identity.recognised) return Unstamped(DisplayPath(path) + ": not a recognised recording: " + identity.reason);
  return {identity.StartDateTime, true, {}};
}

}  // namespace

Result<CatalogueBuild> BuildCatalogue(const std::filesystem::path& directory, const CatalogueProgress& progress) {
  auto names = ListMemFiles(directory);
  if (!names) return names.error();
  const auto report = [&](CatalogueStage stage) {
    if (progress) progress(stage);
  };

  CatalogueBuild build;
  RecordingCatalogue& catalogue = build.catalogue;
  catalogue.FileName.reserve(names->size());
  catalogue.StartTime.reserve(names->size());
  build.files.reserve(names->size());

  report(CatalogueStage::LoadingTimes);
  for (std::string& name : *names) {
    FileStamp stamp = StampFile(PathInDirectory(directory, name));
    build.files.push_back({name, stamp.recognised, std::move(stamp.message)});
    catalogue.StartTime.push_back(stamp.time);
    catalogue.FileName.push_back(std::move(name));
  }
  catalogue.LastIndex = static_cast<std::int64_t>(catalogue.FileName.size()) - 1;
  if (catalogue.LastIndex < 1) return build;

  report(CatalogueStage::SortingTimes);
  SelectionSortByStartTime(catalogue);
  report(CatalogueStage::LoadingInitialData);
  return build;
}

}  // namespace memmerge
