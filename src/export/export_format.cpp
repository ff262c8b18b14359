/*
 * Builds the table of export formats from export_formats.def. Each entry holds the writer factory
 * built for its format, or null when the build leaves out that format's library. Lookups by name
 * or extension lowercase the input before comparing, so only lowercase entry texts can ever match.
 * WriterOf turns a null factory into a usage error that names the output path and the format's
 * title.
 */
#include "export/export_format.h"

#include <array>
#include <cassert>
#include <cctype>
#include <string>

#include "base/file_io.h"

namespace memmerge {
namespace {

#ifdef MEMMERGE_WITH_HDF5
constexpr SinkFactory kHdf5Writer = &MakeHdf5Sink;
#else
// A null factory keeps the format in the table, so it is still recognised by name and extension.
// WriterOf then refuses it.
constexpr SinkFactory kHdf5Writer = nullptr;
#endif
#ifdef MEMMERGE_WITH_MATIO
constexpr SinkFactory kMatWriter = &MakeMatSink;
#else
constexpr SinkFactory kMatWriter = nullptr;
#endif

constexpr SinkFactory WriterBuiltFor(ExportFormat format) {
  switch (format) {
    case ExportFormat::Csv:
      return &MakeCsvSink;
    case ExportFormat::Hdf5:
      return kHdf5Writer;
    case ExportFormat::Mat:
      return kMatWriter;
  }
  // This is reached only for a value outside ExportFormat's enumerators.
  return nullptr;
}

constexpr std::array kFormats = {
#define MEMMERGE_EXPORT_FORMAT(id, name, extension, title, filter) \
  ExportFormatEntry{ExportFormat::id, name, extension, title, MessageId::filter, WriterBuiltFor(ExportFormat::id)},
#include "export/export_formats.def"
#undef MEMMERGE_EXPORT_FORMAT
};

std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

}  // namespace

ExportFormatTable BuiltInExportFormats() { return kFormats; }

const ExportFormatEntry& EntryOf(ExportFormatTable table, ExportFormat format) {
  for (const ExportFormatEntry& entry : table) {
    if (entry.format == format) return entry;
  }
  // When asserts are compiled out, a missing format falls back to the first built-in entry.
  assert(false && "every table holds every format");
  return kFormats.front();
}

Result<ExportFormat> ExportFormatNamed(std::string_view name) {
  std::string choices;
  for (const ExportFormatEntry& entry : kFormats) {
    // If no name matches, choices ends up holding every name in table order, separated by ", ".
    if (entry.name == Lower(name)) return entry.format;
    choices += (choices.empty() ? "" : ", ") + std::string(entry.name);
  }
  return MakeError(ErrorKind::Usage, Msg(MessageId::NotAnExportFormat, name, choices));
}

std::optional<ExportFormat> ExportFormatOfExtension(std::string_view extension) {
  for (const ExportFormatEntry& entry : kFormats) {
    if (entry.extension == Lower(extension)) return entry.format;
  }
  return std::nullopt;
}

Result<SinkFactory> WriterOf(const ExportFormatEntry& entry, const std::filesystem::path& output) {
  if (entry.make == nullptr) {
    return MakeError(ErrorKind::Usage, Msg(MessageId::FormatNotBuiltIn, DisplayPath(output), entry.title));
  }
  return entry.make;
}

}  // namespace memmerge
