#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "memfile/recording_header.h"
#include "memfile/word_format.h"

namespace memmerge::testing {

/// Inputs of the data merge of one pair, already read: sources as stored words,
/// sample-major.
struct ReferenceInput {
  int master_layout, slave_layout;
  int master_channels, slave_channels;
  std::int64_t master_samples, slave_samples;
  std::vector<StoredWord> master_words, slave_words;
  bool aligned;
  std::int32_t master_span, slave_span;  // RecordSpan of each side
  float master_rate_hz, slave_rate_hz;
  std::int32_t master_pretrigger, slave_pretrigger;
  float factor;
  std::vector<bool> inverted;  // 32 invert boxes
};

/// count stored words from byte offset of bytes, which must hold them.
std::vector<StoredWord> WordsAt(std::span<const std::uint8_t> bytes, std::uint64_t offset, std::uint64_t count);

/// The reference input for two files' headers and whole bytes: each data section read
/// from its block count, the pair values derived as the merge derives them (a record
/// span that cannot be had counts as 0).
ReferenceInput ReferenceInputOf(const RecordingHeader& master, const RecordingHeader& slave,
                                std::span<const std::uint8_t> master_bytes, std::span<const std::uint8_t> slave_bytes,
                                const std::vector<bool>& inverted);

class PairFixture;

/// The reference input for a fixture's pair, read from its files and headers.
ReferenceInput ReferenceInputFor(const PairFixture& pair, const std::vector<bool>& inverted);

/// The data merge written the plain way, loop by loop in the order the merge is
/// described, with full-size tables: slow, for small inputs, to check the real one
/// against. Empty when a value limit is exceeded.
std::optional<std::vector<StoredWord>> ReferenceMerge(const ReferenceInput& in);

}  // namespace memmerge::testing
