#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "base/file_io.h"
#include "base/output_file.h"
#include "base/page_buffer.h"
#include "base/result.h"
#include "memfile/recording_header.h"
#include "memfile/word_format.h"

namespace memmerge {

/// Byte offset of a data section: D x 512.
std::uint64_t DataSectionOffset(std::int64_t header_block_count);

/// Length of a data section: 2 x C x N bytes.
std::uint64_t DataSectionBytes(std::int64_t channels, std::int64_t samples);

/// C x N stored words in file order: channel index fastest, then sample index. Memory
/// order equals file order, so a section moves in one read or one write.
class WordTable {
 public:
  WordTable() = default;
  /// Words are left as they are (uninitialised) unless zeroed is true. Throws
  /// std::bad_alloc when the memory cannot be had.
  WordTable(std::int64_t channels, std::int64_t samples, bool zeroed);

  std::int64_t channels() const { return channels_; }
  std::int64_t samples() const { return samples_; }
  std::size_t word_count() const { return static_cast<std::size_t>(channels_ * samples_); }

  StoredWord* words() { return reinterpret_cast<StoredWord*>(buffer_.data()); }
  const StoredWord* words() const { return reinterpret_cast<const StoredWord*>(buffer_.data()); }
  StoredWord& at(std::int64_t sample, std::int64_t channel) { return words()[sample * channels_ + channel]; }
  const StoredWord& at(std::int64_t sample, std::int64_t channel) const {
    return words()[sample * channels_ + channel];
  }

  std::span<std::uint8_t> bytes() { return {buffer_.data(), word_count() * 2}; }
  std::span<const std::uint8_t> bytes() const { return {buffer_.data(), word_count() * 2}; }

 private:
  std::int64_t channels_ = 0;
  std::int64_t samples_ = 0;
  PageBuffer buffer_;
};

static_assert(sizeof(StoredWord) == 2, "stored words are packed byte pairs");

/// Whether a recording's header lets its data section be read: Unusable, naming the
/// file, when it has no active analog channel, no sample, or a header block count that
/// does not lie beyond its last channel block. The one check of this for the merge, the
/// export and the preview, so that each fault has one message wherever it is met.
Status CheckUsableForData(const RecordingHeader& header, const std::string& name);

/// TooShort, naming the file, when the file ends before a section of C x N words at
/// byte D x 512 does; reads nothing.
Status CheckDataSectionInFile(const ReadOnlyFile& file, std::int64_t header_block_count, std::int64_t channels,
                              std::int64_t samples);

/// Reads C x N words at byte D x 512 in one read. TooShort, naming the file, when the
/// file ends before the section does; nothing beyond the file is taken as data.
Result<WordTable> ReadDataSection(const ReadOnlyFile& file, std::int64_t header_block_count, std::int64_t channels,
                                  std::int64_t samples);

/// The same read into memory the caller owns: dest must hold 2 x C x N bytes.
Status ReadDataSectionInto(const ReadOnlyFile& file, std::int64_t header_block_count, std::int64_t channels,
                           std::int64_t samples, std::span<std::uint8_t> dest);

/// Reads samples first .. first + count - 1 of the recording's data section, every
/// active analog channel's word of each, in file order into dest (channels x count
/// words). Expects the file checked to hold the section (CheckDataSectionInFile).
Status ReadDataRows(const ReadOnlyFile& file, const RecordingHeader& header, std::int64_t first, std::int64_t count,
                    StoredWord* dest);

/// Writes the whole table at the output's current position in one write.
Status WriteDataSection(StagedOutputFile& output, const WordTable& table);

}  // namespace memmerge
