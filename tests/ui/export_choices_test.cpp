/*
 * Checks how the export dialog's choices come from a format table. OfferedExportFormats keeps the
 * entries that have a writer function, in table order, and builds a filter caption and a pattern
 * for each from the entry's fields. WithExportExtension completes a chosen path and
 * SuggestedExportPath proposes one next to the recording. Non-ASCII names go through
 * platform::PathFromUtf8, so the expectations hold on every platform.
 */
#include "ui/export_choices.h"

#include <gtest/gtest.h>

#include <array>

#include "base/platform/platform.h"

namespace memmerge::ui {
namespace {

namespace fs = std::filesystem;

// A writer that the dialog never calls: only whether there is one counts.
Result<std::unique_ptr<SampleSink>> NoSink(StagedOutputFile&, const ExportLayout&, const SinkOptions&) {
  return MakeError(ErrorKind::Invalid, Msg(MessageId::LibraryGaveNoReason));
}

// The dialog offers what the build writes, with the table's extension in each filter;
// a format without a writer is left out.
TEST(ExportChoices, OffersTheFormatsThisBuildWritesWithTheTablesPatterns) {
  // The HDF5 entry has no make function, so two of the three entries are offered. Each pattern is
  // built from the extension, so .csv gives *.csv.
  const std::array<ExportFormatEntry, 3> table = {{
      {ExportFormat::Csv, "csv", ".csv", "CSV", MessageId::ExportFilterCsv, &NoSink},
      {ExportFormat::Hdf5, "hdf5", ".h5", "HDF5", MessageId::ExportFilterHdf5, nullptr},
      {ExportFormat::Mat, "mat", ".mat", "MATLAB", MessageId::ExportFilterMat, &NoSink},
  }};
  const std::vector<OfferedExportFormat> offered = OfferedExportFormats(table);
  ASSERT_EQ(offered.size(), 2u);
  EXPECT_EQ(offered[0].format, ExportFormat::Csv);
  EXPECT_EQ(offered[0].filter, "CSV ファイル (*.csv)");
  EXPECT_EQ(offered[0].pattern, "*.csv");
  EXPECT_EQ(offered[1].format, ExportFormat::Mat);
  EXPECT_EQ(offered[1].filter, "MATLAB ファイル (*.mat)");
  EXPECT_EQ(offered[1].pattern, "*.mat");
}

TEST(ExportChoices, EveryBuiltInFormatWithAWriterIsOffered) {
  std::size_t with_writer = 0;
  // Counts the built-in entries with a non-null make, which is the number expected to be offered.
  for (const ExportFormatEntry& entry : BuiltInExportFormats()) with_writer += entry.make != nullptr ? 1 : 0;
  const std::vector<OfferedExportFormat> offered = OfferedExportFormats(BuiltInExportFormats());
  EXPECT_EQ(offered.size(), with_writer);
  ASSERT_FALSE(offered.empty());
  EXPECT_EQ(offered.front().format, ExportFormat::Csv) << "CSV first: every build writes it";
}

TEST(ExportChoices, TheChosenFormatsExtensionIsAddedToANameWithoutOne) {
  const OfferedExportFormat hdf5{ExportFormat::Hdf5, "HDF5 ファイル (*.h5)", "*.h5", ".h5"};
  struct Case {
    const char* name;
    fs::path chosen;
    fs::path expected;
  };
  // The extension is added only when the file name has none. An extension of another format is
  // kept, and a dot in the directory's name does not count because only the last component is
  // looked at.
  const Case cases[] = {
      {"no extension", fs::path("out") / "wave", fs::path("out") / "wave.h5"},
      {"an extension of the format", fs::path("out") / "wave.h5", fs::path("out") / "wave.h5"},
      {"another extension is kept", fs::path("out") / "wave.csv", fs::path("out") / "wave.csv"},
      {"a dot inside the directory's name", fs::path("out.d") / "wave", fs::path("out.d") / "wave.h5"},
      {"a Japanese name", platform::PathFromUtf8("測定/波形"), platform::PathFromUtf8("測定/波形.h5")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(WithExportExtension(c.chosen, hdf5), c.expected);
  }
}

// The save dialog starts where the recording lies, whatever the current directory.
TEST(ExportChoices, SuggestsTheRecordingsNameInItsFolder) {
  const fs::path folder = fs::path("/data") / platform::PathFromUtf8("測定 1");
  // Only the extension changes, from .MEM to .csv, and the folder and stem stay as they are.
  EXPECT_EQ(SuggestedExportPath(folder / "WAVE0001.MEM"), folder / "WAVE0001.csv");
  EXPECT_EQ(SuggestedExportPath(folder / platform::PathFromUtf8("ΣA.MEM")), folder / platform::PathFromUtf8("ΣA.csv"));
}

}  // namespace
}  // namespace memmerge::ui
