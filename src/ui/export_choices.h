#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "export/export_format.h"

namespace memmerge::ui {

/// One format the preview's save dialog offers. The pattern and the extension come
/// from the export formats table, so a format added there is offered with its own
/// extension, whatever its name's message says.
struct OfferedExportFormat {
  ExportFormat format;
  std::string filter;     // the filter's text: "CSV ファイル (*.csv)"
  std::string pattern;    // what the filter lets through: "*.csv"
  std::string extension;  // ".csv"
};

/// The formats of the table that this build writes, in the table's order; the first
/// is the dialog's choice at start.
std::vector<OfferedExportFormat> OfferedExportFormats(ExportFormatTable table);

/// Where the save dialog starts: in the recording's folder, which the user looks at
/// already, the recording's name with .csv. A read-only medium shows itself there when
/// the file is written, with the reason.
std::filesystem::path SuggestedExportPath(const std::filesystem::path& recording);

/// The name the user chose, with the chosen format's extension added when it has none;
/// a name with an extension of its own keeps it.
std::filesystem::path WithExportExtension(std::filesystem::path chosen, const OfferedExportFormat& offered);

}  // namespace memmerge::ui
