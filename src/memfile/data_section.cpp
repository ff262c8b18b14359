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

Result<WordTable> ReadDataSection(const ReadOnlyFile& file, std::int64_t header_block_count,
                                  std::int64_t channels, std::int64_t samples) {
  const std::uint64_t offset = DataSectionOffset(header_block_count);
  const std::uint64_t length = DataSectionBytes(channels, samples);
  if (file.size() < offset + length) {
    return MakeError(ErrorKind::TooShort, DisplayPath(file.path()) + ": data section of " +
                                              std::to_string(channels) + " channels x " + std::to_string(samples) +
                                              " samples needs " + std::to_string(offset + length) +
                                              " bytes, the file has " + std::to_string(file.size()));
  }
  WordTable table(channels, samples, false);
  if (auto read = file.ReadExact(offset, table.bytes()); !read) return read.error();
  return table;
}

Status WriteDataSection(StagedOutputFile& output, const WordTable& table) { return output.Write(table.bytes()); }

}  // namespace memmerge
