#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "catalogue/recording_catalogue.h"

namespace memmerge {

/// The stages of a build that a window shows while it works.
enum class CatalogueStage {
  LoadingTimes,        // reading the start times of the listed files
  SortingTimes,        // sorting them; only when there are two files or more
  LoadingInitialData,  // sorted; the range is about to be shown
};

/// Called at the start of each stage, before the work of the stage, so that a window
/// can repaint its status at once.
using CatalogueProgress = std::function<void(CatalogueStage)>;

/// What the build found in one listed file.
struct CatalogueFileReport {
  std::string FileName;  // bare name, as in the catalogue
  /// Why the file carries the zero time stamp, naming the file: not a recognised
  /// recording, shorter than the 108 bytes that identify one, or not openable. Empty
  /// for a file time-stamped from its header.
  std::optional<Error> unstamped;

  bool recognised() const { return !unstamped; }
};

struct CatalogueBuild {
  RecordingCatalogue catalogue;            // sorted
  std::vector<CatalogueFileReport> files;  // in listing order
};

/// Catalogues the MEM files of a directory (ListMemFiles): reads the first 108 bytes of
/// each file, one file open at a time and closed before the next, and nothing else of
/// it; a recognised file gets its recording start time, any other file (not
/// recognised, shorter than 108 bytes, not openable) stays in with the zero time stamp.
/// Then sorts by SelectionSortByStartTime when there are two files or more. CannotOpen
/// naming the directory when it cannot be listed; nothing is created or changed.
Result<CatalogueBuild> BuildCatalogue(const std::filesystem::path& directory, const CatalogueProgress& progress = {});

}  // namespace memmerge
