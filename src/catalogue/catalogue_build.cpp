#include "catalogue/catalogue_build.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <span>

#include "base/platform/platform.h"
#include "catalogue/mem_listing.h"
#include "catalogue/selection_sort.h"
#include "memfile/header_block.h"

namespace memmerge {
namespace {

// Up to out.size() bytes from the start of a file, by open, read and close and nothing
// more: the build must cost little beyond that for each of thousands of files. The
// listing found a regular file; should the name have become a directory or a pipe
// since, the read fails rather than hangs. path is UTF-8, as messages show it.
Result<std::size_t> ReadFirstBytes(const std::string& path, std::span<std::uint8_t> out) {
  const auto got = platform::ReadFileStart(platform::PathFromUtf8(path), out);
  if (got) return *got;
  const platform::FileStartFailure& failure = got.error();
  if (failure.step == platform::FileStartFailure::Open) {
    return MakeError(ErrorKind::CannotOpen, Msg(MessageId::CannotOpenFile, path, failure.system.reason));
  }
  return MakeError(ErrorKind::ReadFailed, Msg(MessageId::ReadFailed, path, failure.system.reason));
}

// The file's start time; the file is closed when this returns, before the next one is
// opened.
Result<TimeStamp> StampFile(const std::string& path) {
  std::array<std::uint8_t, kIdentityBytes> first_bytes{};
  const auto read = ReadFirstBytes(path, first_bytes);
  if (!read) return read.error();
  if (*read < first_bytes.size()) {
    // The whole file: one that begins as a recording says where its header is cut.
    const auto whole_file = std::span<const std::uint8_t>(first_bytes).first(*read);
    if (auto cut = CheckHeaderAreaInFile(whole_file, *read, path); !cut) return cut.error();
    return NotRecognisedError(path, Msg(MessageId::TooShortToIdentify, *read, kIdentityBytes));
  }
  auto identity = IdentifyHeader(first_bytes, path);
  if (!identity) return identity.error();
  return identity->StartDateTime;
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
  // One buffer for every file's path: the directory part stays, the name changes.
  std::string path = platform::Utf8Of(platform::PathInDirectory(directory, ""));
  const std::size_t directory_length = path.size();
  for (std::string& name : *names) {
    path.resize(directory_length);
    path += name;
    auto stamp = StampFile(path);
    catalogue.StartTime.push_back(stamp ? *stamp : 0);
    build.files.push_back({name, stamp ? std::nullopt : std::optional<Error>(stamp.error())});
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
