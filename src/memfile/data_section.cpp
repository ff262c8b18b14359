/*
 * Locates, checks, reads and writes a recording's data section, the 2-byte words that follow the
 * header blocks. WordTable owns the words in file order. The size check runs before any read, so a
 * header's counts are matched against the file's real size before memory is sized or bytes are
 * taken. ReadDataRows reads a slice of rows and does not check; the caller must have made that
 * check before.
 */
#include "memfile/data_section.h"

#include <string>

#include "memfile/header_block.h"
#include "memfile/number_text.h"

namespace memmerge {

std::uint64_t DataSectionOffset(std::int64_t header_block_count) { return BlockOffset(header_block_count); }

std::uint64_t DataSectionBytes(std::int64_t channels, std::int64_t samples) {
  // Both counts are widened before multiplying, so the product is taken in 64 unsigned bits: 32
  // channels of 100,000,000 samples give 6,400,000,000 bytes.
  return 2 * static_cast<std::uint64_t>(channels) * static_cast<std::uint64_t>(samples);
}

WordTable::WordTable(std::int64_t channels, std::int64_t samples, bool zeroed)
    : channels_(channels), samples_(samples), buffer_(static_cast<std::size_t>(channels * samples) * 2, zeroed) {}

Status CheckUsableForData(const RecordingHeader& header, const std::string& name) {
  if (header.AnalogChannelCount() < 1) return MakeError(ErrorKind::Unusable, Msg(MessageId::NoActiveChannel, name));
  if (header.TotalSampleCount < 1) {
    return MakeError(ErrorKind::Unusable,
                     Msg(MessageId::NoSamples, name, NumberText(static_cast<float>(header.TotalSamples))));
  }
  // Reached only after the channel-count test has passed. The data section follows the header
  // blocks, so a last channel block of 16 needs a header block count of at least 17.
  const int last_channel_block = header.Channels.back().Block;
  if (header.HeaderBlockCount <= last_channel_block) {
    return MakeError(ErrorKind::Unusable,
                     Msg(MessageId::HeaderEndsBeforeChannels, name, header.HeaderBlockCount, last_channel_block));
  }
  return {};
}

Status CheckDataSectionInFile(const ReadOnlyFile& file, std::int64_t header_block_count, std::int64_t channels,
                              std::int64_t samples) {
  const std::uint64_t end = DataSectionOffset(header_block_count) + DataSectionBytes(channels, samples);
  if (file.size() >= end) return {};
  return MakeError(ErrorKind::TooShort,
                   Msg(MessageId::ShorterThanDataSection, DisplayPath(file.path()), file.size(), end));
}

Result<WordTable> ReadDataSection(const ReadOnlyFile& file, std::int64_t header_block_count, std::int64_t channels,
                                  std::int64_t samples) {
  // Checked before the table is allocated, so that a header's counts alone never size it.
  if (auto fits = CheckDataSectionInFile(file, header_block_count, channels, samples); !fits) return fits.error();
  WordTable table(channels, samples, false);
  if (auto read = file.ReadExact(DataSectionOffset(header_block_count), table.bytes()); !read) return read.error();
  return table;
}

Status ReadDataSectionInto(const ReadOnlyFile& file, std::int64_t header_block_count, std::int64_t channels,
                           std::int64_t samples, std::span<std::uint8_t> dest) {
  if (auto fits = CheckDataSectionInFile(file, header_block_count, channels, samples); !fits) return fits.error();
  // Only the section's bytes of dest are filled; any bytes of dest beyond them are left as they
  // were.
  return file.ReadExact(DataSectionOffset(header_block_count), dest.first(DataSectionBytes(channels, samples)));
}

Status ReadDataRows(const ReadOnlyFile& file, const RecordingHeader& header, std::int64_t first, std::int64_t count,
                    StoredWord* dest) {
  const std::int64_t channels = header.AnalogChannelCount();
  // Row first begins after the bytes of all rows before it: with 4 channels, row 10 begins 80
  // bytes into the section.
  const std::uint64_t offset = DataSectionOffset(header.HeaderBlockCount) + DataSectionBytes(channels, first);
  return file.ReadExact(offset, {reinterpret_cast<std::uint8_t*>(dest), DataSectionBytes(channels, count)});
}

Status WriteDataSection(StagedOutputFile& output, const WordTable& table) { return output.Write(table.bytes()); }

}  // namespace memmerge
