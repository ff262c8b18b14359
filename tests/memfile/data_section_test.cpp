/*
 * Tests reading a recording's data section into a word table, the one check that a header can give
 * data, writing a table back out, and the padded reads and open failures of ReadOnlyFile.
 */
#include "memfile/data_section.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/temp_dir.h"

namespace memmerge {
namespace {

using testing::TempDir;
using testing::WriteBytes;

TEST(DataSection, ReadsChannelIndexFastestFromBlockD) {
  TempDir dir;
  // The section starts at D x 512 = 10,240 and holds 2 channels x 3 samples x 2 bytes = 12 bytes;
  // every other byte is 0xEE, so any word read from outside the section would show.
  std::vector<std::uint8_t> bytes(10240 + 12 + 7, 0xEE);  // D = 20; 7 bytes beyond the section
  for (int i = 0; i < 12; ++i) bytes[10240 + i] = static_cast<std::uint8_t>(i);
  WriteBytes(dir / "a.mem", bytes);
  auto file = ReadOnlyFile::Open(dir / "a.mem");
  ASSERT_TRUE(file) << EnglishText(file.error());

  const auto table = ReadDataSection(*file, 20, 2, 3);
  ASSERT_TRUE(table) << EnglishText(table.error());
  EXPECT_EQ(table->word_count(), 6u);
  // Word (sample k, channel c) sits at 10,240 + 2 x (2k + c); for at(2, 1) that is 10,240 + 10 =
  // 10,250, holding bytes 10 and 11.
  EXPECT_EQ(table->at(0, 0), (StoredWord{0, 1}));    // offset 10,240
  EXPECT_EQ(table->at(0, 1), (StoredWord{2, 3}));    // offset 10,242
  EXPECT_EQ(table->at(1, 0), (StoredWord{4, 5}));    // offset 10,244
  EXPECT_EQ(table->at(2, 1), (StoredWord{10, 11}));  // offset 10,250
  EXPECT_EQ(DataSectionOffset(20), 10240u);
  EXPECT_EQ(DataSectionBytes(2, 3), 12u);
}

TEST(DataSection, AddressesHeaderCountsBeyondSixtyThree) {
  TempDir dir;
  // 100 blocks put the section at byte 51,200; with 1 channel and 2 samples its two words are
  // bytes 51,200 to 51,203.
  std::vector<std::uint8_t> bytes(100 * 512 + 4, 0);
  bytes[100 * 512] = 0x12;
  bytes[100 * 512 + 3] = 0x34;
  WriteBytes(dir / "a.mem", bytes);
  auto file = ReadOnlyFile::Open(dir / "a.mem");
  ASSERT_TRUE(file);
  const auto table = ReadDataSection(*file, 100, 1, 2);
  ASSERT_TRUE(table);
  EXPECT_EQ(table->at(0, 0), (StoredWord{0x12, 0}));
  EXPECT_EQ(table->at(1, 0), (StoredWord{0, 0x34}));
}

TEST(DataSection, ShortFileIsAnErrorNamingTheFile) {
  TempDir dir;
  // The section needs bytes up to 10,252; this file is one byte short.
  WriteBytes(dir / "short.mem", std::vector<std::uint8_t>(10240 + 11, 0));
  auto file = ReadOnlyFile::Open(dir / "short.mem");
  ASSERT_TRUE(file);
  const auto table = ReadDataSection(*file, 20, 2, 3);
  ASSERT_FALSE(table);
  EXPECT_EQ(table.error().kind, ErrorKind::TooShort);
  EXPECT_EQ(EnglishText(table.error()),
            (dir / "short.mem").string() +
                ": file of 10251 bytes is shorter than its data section, which ends at byte 10252");
}

// The one check of whether a recording can give its data, for the merge, the export and
// the preview alike: each fault with one message.
TEST(DataSection, ARecordingIsUsableForItsDataOrOneFaultIsNamed) {
  // A header that passes; each case below changes one field of a copy of it.
  RecordingHeader usable;
  usable.HeaderBlockCount = 18;
  usable.TotalSamples = 100;
  usable.TotalSampleCount = 100;
  usable.Channels = {{1, 1, "500mV"}, {2, 2, "500mV"}};
  struct Case {
    const char* name;
    void (*patch)(RecordingHeader&);
    const char* message;  // empty: usable
  };
  const Case cases[] = {
      {"usable", [](RecordingHeader&) {}, ""},
      {"no active channel", [](RecordingHeader& h) { h.Channels.clear(); }, "A.MEM: no active analog channel"},
      {"no sample",
       [](RecordingHeader& h) {
         // A negative TotalSamples with TotalSampleCount 0 is reported by its total samples value.
         h.TotalSamples = -5;
         h.TotalSampleCount = 0;
       },
       "A.MEM: no samples (total samples -5)"},
      {"header blocks end on the last channel block", [](RecordingHeader& h) { h.HeaderBlockCount = 2; },
       "A.MEM: header block count 2 does not lie beyond the last channel block 2"},
      {"header blocks end one past it: usable", [](RecordingHeader& h) { h.HeaderBlockCount = 3; }, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingHeader header = usable;
    c.patch(header);
    const Status checked = CheckUsableForData(header, "A.MEM");
    // An empty message marks a case that must pass.
    if (*c.message == '\0') {
      EXPECT_TRUE(checked);
      continue;
    }
    ASSERT_FALSE(checked);
    EXPECT_EQ(checked.error().kind, ErrorKind::Unusable);
    EXPECT_EQ(EnglishText(checked.error()), c.message);
  }
}

TEST(DataSection, WritesTheTableInFileOrderWithNothingAfter) {
  TempDir dir;
  // At(k, c) stores {k, c}, so every byte shows which sample and column it came from.
  WordTable table(5, 2, true);  // a master of 2 channels and a slave of 3
  for (int k = 0; k < 2; ++k) {
    for (int c = 0; c < 5; ++c) table.at(k, c) = StoredWord{static_cast<std::uint8_t>(k), static_cast<std::uint8_t>(c)};
  }
  auto output = StagedOutputFile::Create(dir / "out.mem");
  ASSERT_TRUE(output);
  ASSERT_TRUE(WriteDataSection(*output, table));
  ASSERT_TRUE(output->Commit());
  const auto bytes = testing::ReadBytes(dir / "out.mem");
  // 2 samples x 5 columns x 2 bytes = 20 bytes, with no padding after the table.
  ASSERT_EQ(bytes.size(), 20u);
  // Sample 1, column 2 is word 1 x 5 + 2 = 7, at byte 14.
  EXPECT_EQ(bytes[2 * 7], 1);  // sample 1, column 2: the slave's first channel
  EXPECT_EQ(bytes[2 * 7 + 1], 2);
}

TEST(ReadOnlyFile, PadsWithNulPastTheEndAndNeverCreates) {
  TempDir dir;
  WriteBytes(dir / "tiny.mem", {'H', 'W'});
  auto file = ReadOnlyFile::Open(dir / "tiny.mem");
  ASSERT_TRUE(file);
  std::vector<std::uint8_t> buffer(6, 0xFF);
  // Reading 6 bytes from a 2-byte file fills the rest with zeros rather than failing; the 0xFF
  // preset shows every byte was written.
  ASSERT_TRUE(file->ReadPadded(0, buffer));
  EXPECT_EQ(buffer, (std::vector<std::uint8_t>{'H', 'W', 0, 0, 0, 0}));

  // Opening a missing file fails as CannotOpen and must not create it.
  const auto missing = ReadOnlyFile::Open(dir / "missing.mem");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().kind, ErrorKind::CannotOpen);
  EXPECT_FALSE(std::filesystem::exists(dir / "missing.mem"));

  std::filesystem::create_directory(dir / "folder.mem");
  const auto folder = ReadOnlyFile::Open(dir / "folder.mem");
  ASSERT_FALSE(folder);
  EXPECT_EQ(EnglishText(folder.error()), (dir / "folder.mem").string() + ": cannot open: is a directory");
}

}  // namespace
}  // namespace memmerge
