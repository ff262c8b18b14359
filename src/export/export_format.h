#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string_view>

#include "base/message.h"
#include "base/result.h"
#include "export/sample_sink.h"

namespace memmerge {

enum class ExportFormat {
#define MEMMERGE_EXPORT_FORMAT(id, name, extension, title, filter) id,
#include "export/export_formats.def"
#undef MEMMERGE_EXPORT_FORMAT
};

/// A format as a build offers it.
struct ExportFormatEntry {
  ExportFormat format;
  std::string_view name;       // "hdf5": what --format takes
  std::string_view extension;  // ".h5"
  std::string_view title;      // "HDF5": how messages name it
  MessageId filter;            // the file dialog's filter
  SinkFactory make;            // nullptr: this build has no writer for it
};

using ExportFormatTable = std::span<const ExportFormatEntry>;

/// Every format, each with its writer where this build has the library for it.
ExportFormatTable BuiltInExportFormats();

/// The entry of a format in a table; every table holds every format.
const ExportFormatEntry& EntryOf(ExportFormatTable table, ExportFormat format);

/// The format a --format name stands for; Usage naming the name and the choices when
/// it is none.
Result<ExportFormat> ExportFormatNamed(std::string_view name);

/// The format a file name's extension stands for (".csv", ".h5", ".mat", any case).
std::optional<ExportFormat> ExportFormatOfExtension(std::string_view extension);

/// The entry's writer; Usage, naming the output and the format, when this build has
/// none ("this build has no HDF5 support"): the format was asked of a build that does not
/// offer it, as an unknown one would be.
Result<SinkFactory> WriterOf(const ExportFormatEntry& entry, const std::filesystem::path& output);

}  // namespace memmerge
