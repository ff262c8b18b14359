#include "memfile/data_section.h"

#include <string>

#include "memfile/header_block.h"

namespace memmerge {

std::uint64_t DataSectionOffset(std::int64_t header_block_count) { return BlockOffset(header_block_count); }

std::uint64_t DataSectionBytes(std::int64_t channels, std::int64_t samples) {
  return 2 * static_cast<std::uint64_t>(channels) * static_cast<std::uint64_t>(samples);
}

WordTable::WordTable(std::int64_t channels, std::int64_t samples, bool zeroed)
    : channels_(channels), samples_(samples), buffer_(static_cast<std::size_t>(channels * samples) * 2, zeroed) {}

Status CheckDataSectionInFile(const ReadOnlyFile& file, std::int64_t header_block_count, std::int64_t channels,
                              std::int64_t samples) {
  const std::uint64_t end = DataSectionOffset(header_block_count) + DataSectionBytes(channels, samples);
  if (file.size() >= end) return {};
  return MakeError(ErrorKind::TooShort, Msg(MessageId::DataSectionBeyondFile, DisplayPath(file.path()), channels,
                                            samples, end, file.size()));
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
  return file.ReadExact(DataSectionOffset(header_block_count), dest.first(DataSectionBytes(channels, samples)));
}

Status WriteDataSection(StagedOutputFile& output, const WordTable& table) { return output.Write(table.bytes()); }

}  // namespace memmerge
