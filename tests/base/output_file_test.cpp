/*
 * Tests StagedOutputFile's basic contract. Create stages a hidden partial file beside the target.
 * Write and WriteAt fill it, and Commit replaces the target whole. Dropping the object without
 * Commit leaves the target as it was and removes the staged file. After ShareWithLibrary, an
 * outside writer may open the staged file by name before the writer adds bytes after it.
 */
#include "base/output_file.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "base/platform/platform.h"
#include "support/temp_dir.h"

namespace memmerge {
namespace {

using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

namespace fs = std::filesystem;

// Every directory entry counts, so a leftover staged file shows up as a count above 1.
std::size_t FilesIn(const std::filesystem::path& dir) {
  std::size_t count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir)) ++count;
  return count;
}

TEST(StagedOutputFile, ReplacesTheTargetWholeOnCommit) {
  TempDir dir;
  WriteBytes(dir / "out.mem", std::vector<std::uint8_t>(100, 7));  // an older, longer output
  auto output = StagedOutputFile::Create(dir / "out.mem");
  ASSERT_TRUE(output) << EnglishText(output.error());
  EXPECT_TRUE(IsPartialOutputName(output->staging_path().filename().string()));
  const std::vector<std::uint8_t> bytes = {1, 2, 3};
  ASSERT_TRUE(output->Write(bytes));
  // The older 100-byte file stays intact while the new bytes sit in the staged file.
  EXPECT_EQ(ReadBytes(dir / "out.mem").size(), 100u);  // untouched until complete
  ASSERT_TRUE(output->Commit());
  EXPECT_EQ(ReadBytes(dir / "out.mem"), bytes);
  // A single entry means the staged file became the target rather than being left beside it.
  EXPECT_EQ(FilesIn(dir.path()), 1u);
}

TEST(StagedOutputFile, LeavesNothingBehindWhenNotCommitted) {
  TempDir dir;
  WriteBytes(dir / "out.mem", {9});
  {
    auto output = StagedOutputFile::Create(dir / "out.mem");
    ASSERT_TRUE(output);
    ASSERT_TRUE(output->Write(std::vector<std::uint8_t>{1, 2}));
  }
  EXPECT_EQ(ReadBytes(dir / "out.mem"), std::vector<std::uint8_t>{9});
  EXPECT_EQ(FilesIn(dir.path()), 1u);
}

// HDF5 and matio open the temporary file by its name and write it themselves; the
// writer then places bytes behind what they wrote.
TEST(StagedOutputFile, ALibraryWritesTheFileByNameAndTheWriterPlacesBytesAfter) {
  TempDir dir;
  WriteBytes(dir / "out.h5", {9});
  auto output = StagedOutputFile::Create(dir / "out.h5");
  ASSERT_TRUE(output) << EnglishText(output.error());
  // This must come before the library opens the staged file by its path.
  ASSERT_TRUE(output->ShareWithLibrary());
  {
    std::fstream library(output->staging_path(), std::ios::in | std::ios::out | std::ios::binary);
    ASSERT_TRUE(library.is_open());
    library.write("library", 7);
  }
  // Still its writer's: another run's clean-up leaves it.
  EXPECT_TRUE(RemoveAbandonedPartials(dir / "out.h5").empty());
  const auto size = output->Size();
  ASSERT_TRUE(size) << EnglishText(size.error());
  EXPECT_EQ(*size, 7u);
  // Out of order: each at its place.
  ASSERT_TRUE(output->WriteAt(*size + 1, std::vector<std::uint8_t>{'2'}));
  ASSERT_TRUE(output->WriteAt(*size, std::vector<std::uint8_t>{'+'}));
  EXPECT_EQ(ReadBytes(dir / "out.h5"), std::vector<std::uint8_t>{9});  // untouched until complete
  ASSERT_TRUE(output->Commit());
  EXPECT_EQ(ReadBytes(dir / "out.h5"), (std::vector<std::uint8_t>{'l', 'i', 'b', 'r', 'a', 'r', 'y', '+', '2'}));
  EXPECT_EQ(FilesIn(dir.path()), 1u);
}

TEST(StagedOutputFile, MissingDirectoryIsAnError) {
  TempDir dir;
  // The missing directory is reported as a WriteFailed error at Create, before anything is
  // written.
  const auto output = StagedOutputFile::Create(dir / "nowhere" / "out.mem");
  ASSERT_FALSE(output);
  EXPECT_EQ(output.error().kind, ErrorKind::WriteFailed);
  EXPECT_EQ(EnglishText(output.error()), (dir / "nowhere" / "out.mem").string() + ": output directory " +
                                             (dir / "nowhere").string() + " does not exist");
}

TEST(StagedOutputFile, PartialNamesAreRecognisable) {
  EXPECT_TRUE(IsPartialOutputName(".ΣA0001.MEM.memmerge-partial-123-456"));
  EXPECT_FALSE(IsPartialOutputName("A0001.MEM"));
  // A plain name is not recognised. Neither is a name without the leading dot and with only one
  // number after the marker.
  EXPECT_FALSE(IsPartialOutputName("x.memmerge-partial-1"));
}

// The staged file's name is longer than the target's; for the longest names a file
// system takes it must still fit.
TEST(StagedOutputFile, NamesAsLongAsTheFileSystemTakesAreWritten) {
  std::string japanese;
  // Each 波 is 3 bytes in UTF-8, so 83 of them give 249 bytes, and "ab.csv" brings the name to 255.
  // The ASCII name is 251 + 4 = 255 bytes as well.
  for (int i = 0; i < 83; ++i) japanese += "波";
  for (const std::string& name : {std::string(251, 'a') + ".csv", japanese + "ab.csv"}) {
    SCOPED_TRACE(name);
    TempDir dir;
    auto output = StagedOutputFile::Create(dir / name);
    ASSERT_TRUE(output) << EnglishText(output.error());
    // The staged name's length is taken from Utf8Of's string and checked against the same 255-byte
    // limit.
    const std::string staged = platform::Utf8Of(output->staging_path().filename());
    EXPECT_LE(staged.size(), 255u);
    EXPECT_TRUE(IsPartialOutputName(staged));
    ASSERT_TRUE(output->Write(std::vector<std::uint8_t>{4, 2}));
    ASSERT_TRUE(output->Commit());
    EXPECT_EQ(ReadBytes(dir / name), (std::vector<std::uint8_t>{4, 2}));
    EXPECT_EQ(FilesIn(dir.path()), 1u);
  }
}

}  // namespace
}  // namespace memmerge
