/*
 * Builds per-channel minimum and maximum ranges over a waveform at growing block sizes, so that
 * the range of a long span of samples is read from a few stored blocks rather than every sample.
 * The constructor scans raw samples into the finest level and builds each coarser level from the
 * one below; samples after the last whole block of a level belong to none of its blocks. RangeOf
 * starts Scan at the coarsest level, and Scan takes whole blocks there and recurses to finer
 * levels for the ragged ends, down to raw samples. Columns asks RangeOf once per screen column.
 */
#include "ui/min_max_pyramid.h"

#include <algorithm>

namespace memmerge::ui {
namespace {

// Unseeded, the range is overwritten rather than compared, so stale contents never leak into the
// result.
void Widen(ColumnRange& range, const ColumnRange& by, bool seeded) {
  if (!seeded) {
    range = by;
    return;
  }
  range.min = std::min(range.min, by.min);
  range.max = std::max(range.max, by.max);
}

template <WordFormat Format>
void ScanSamples(const Waveform& waveform, std::int64_t begin, std::int64_t end, std::vector<ColumnRange>& ranges,
                 bool seeded) {
  const int channels = static_cast<int>(ranges.size());
  const std::int64_t stride = waveform.data.channels();
  const StoredWord* sample = waveform.data.words() + begin * stride;
  std::int64_t k = begin;
  // The first sample sets both bounds, so begin must be below end here; Scan and the constructor
  // both ensure that.
  if (!seeded) {
    for (int c = 0; c < channels; ++c) ranges[c].min = ranges[c].max = WordValue<Format>(sample[c]);
    ++k;
    sample += stride;
  }
  for (; k < end; ++k, sample += stride) {
    for (int c = 0; c < channels; ++c) {
      const int v = WordValue<Format>(sample[c]);
      ranges[c].min = std::min(ranges[c].min, v);
      ranges[c].max = std::max(ranges[c].max, v);
    }
  }
}

}  // namespace

MinMaxPyramid::MinMaxPyramid(const Waveform& waveform)
    : waveform_(waveform), channels_(static_cast<int>(waveform.scale.channels.size())) {
  const std::int64_t samples = waveform.sample_count();
  std::vector<ColumnRange> block(static_cast<std::size_t>(channels_));
  // The finest level from the samples, each coarser one from the level below it.
  for (std::int64_t size = kFactor; size <= samples; size *= kFactor) {
    Level level;
    level.block = size;
    const std::int64_t blocks = samples / size;
    level.ranges.resize(static_cast<std::size_t>(blocks * channels_));
    for (std::int64_t b = 0; b < blocks; ++b) {
      if (levels_.empty()) {
        WithWordFormat(waveform.header.Format,
                       [&]<WordFormat F>() { ScanSamples<F>(waveform, b * size, (b + 1) * size, block, false); });
      } else {
        const Level& below = levels_.back();
        for (std::int64_t i = 0; i < kFactor; ++i) {
          const ColumnRange* from = below.ranges.data() + (b * kFactor + i) * channels_;
          // Passing i > 0 as seeded makes the first block below replace what the previous block b
          // left in block.
          for (int c = 0; c < channels_; ++c) Widen(block[static_cast<std::size_t>(c)], from[c], i > 0);
        }
      }
      std::copy(block.begin(), block.end(), level.ranges.begin() + b * channels_);
    }
    levels_.push_back(std::move(level));
  }
}

void MinMaxPyramid::Scan(std::int64_t begin, std::int64_t end, int level, std::vector<ColumnRange>& ranges,
                         bool& seeded) const {
  if (begin >= end) return;
  if (level < 0) {
    WithWordFormat(waveform_.header.Format,
                   [&]<WordFormat F>() { ScanSamples<F>(waveform_, begin, end, ranges, seeded); });
    seeded = true;
    return;
  }
  const Level& at = levels_[static_cast<std::size_t>(level)];
  // begin rounds up and end rounds down to whole blocks: with blocks of 16, begin 5 and end 40
  // give block 1 (16 to 32) here, and 5 to 16 and 32 to 40 go one level finer.
  const std::int64_t first_block = (begin + at.block - 1) / at.block;
  const std::int64_t end_block = end / at.block;
  if (first_block >= end_block) {
    Scan(begin, end, level - 1, ranges, seeded);
    return;
  }
  Scan(begin, first_block * at.block, level - 1, ranges, seeded);
  for (std::int64_t b = first_block; b < end_block; ++b) {
    const ColumnRange* block = at.ranges.data() + b * channels_;
    for (int c = 0; c < channels_; ++c) Widen(ranges[static_cast<std::size_t>(c)], block[c], seeded);
    seeded = true;
  }
  Scan(end_block * at.block, end, level - 1, ranges, seeded);
}

void MinMaxPyramid::RangeOf(std::int64_t begin, std::int64_t end, std::vector<ColumnRange>& ranges) const {
  ranges.resize(static_cast<std::size_t>(channels_));
  bool seeded = false;
  // An empty span leaves ranges with whatever values they held before.
  Scan(begin, end, static_cast<int>(levels_.size()) - 1, ranges, seeded);
}

std::vector<std::vector<ColumnRange>> MinMaxPyramid::Columns(std::int64_t first, std::int64_t count,
                                                             int columns) const {
  std::vector<std::vector<ColumnRange>> result(static_cast<std::size_t>(channels_));
  // Bad input yields one empty vector per channel, never a short list of channels.
  if (columns <= 0 || count <= 0) return result;
  first = std::clamp<std::int64_t>(first, 0, waveform_.sample_count());
  count = std::min(count, waveform_.sample_count() - first);
  if (count <= 0) return result;
  for (auto& channel : result) channel.resize(static_cast<std::size_t>(columns));
  std::vector<ColumnRange> ranges;
  for (int x = 0; x < columns; ++x) {
    const auto [begin, end] = SamplesOfColumn(first, count, columns, x);
    RangeOf(begin, end, ranges);
    for (int c = 0; c < channels_; ++c) result[static_cast<std::size_t>(c)][static_cast<std::size_t>(x)] = ranges[c];
  }
  return result;
}

std::size_t MinMaxPyramid::bytes() const {
  std::size_t total = 0;
  // Counts only the stored levels, not the waveform they summarise.
  for (const Level& level : levels_) total += level.ranges.size() * sizeof(ColumnRange);
  return total;
}

}  // namespace memmerge::ui
