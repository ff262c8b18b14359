/*
 * Builds the save dialog's format choices from the export format table and fits the user's chosen
 * path to the chosen format.
 */
#include "ui/export_choices.h"

#include "export/export_run.h"

namespace memmerge::ui {

std::vector<OfferedExportFormat> OfferedExportFormats(ExportFormatTable table) {
  std::vector<OfferedExportFormat> offered;
  for (const ExportFormatEntry& entry : table) {
    // Entries without a make function are formats this build does not write.
    if (entry.make == nullptr) continue;
    const std::string pattern = "*" + std::string(entry.extension);
    offered.push_back(
        {entry.format, Japanese(Msg(entry.filter)) + " (" + pattern + ")", pattern, std::string(entry.extension)});
  }
  return offered;
}

std::filesystem::path SuggestedExportPath(const std::filesystem::path& recording) {
  // Only the file name of the default CSV path is kept; the folder is the recording's own.
  return recording.parent_path() / DefaultExportPath(recording, ExportFormat::Csv).filename();
}

std::filesystem::path WithExportExtension(std::filesystem::path chosen, const OfferedExportFormat& offered) {
  // "data" gains the extension, while "data.txt" keeps its own.
  if (!chosen.has_extension()) chosen += offered.extension;
  return chosen;
}

}  // namespace memmerge::ui
