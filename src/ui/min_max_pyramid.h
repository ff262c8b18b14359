#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "ui/waveform.h"

namespace memmerge::ui {

/// The smallest and largest value of every channel over blocks of 64, 4096, 262144 ...
/// samples of a recording, so that the extremes of any run of samples are found from a
/// few blocks and the samples at its ends, however long the run: exactly those a scan of
/// every sample finds. It takes 8 bytes per channel for every 64 samples (1/16 of the
/// record's 128 bytes) and 1/64 of that for each coarser level.
class MinMaxPyramid {
 public:
  static constexpr std::int64_t kFactor = 64;

  /// Reads waveform once; the pyramid reads it again for the samples at a run's ends,
  /// so waveform must outlive it.
  explicit MinMaxPyramid(const Waveform& waveform);

  /// The extremes of samples begin .. end - 1 (begin < end) of every channel, into
  /// ranges[c].
  void RangeOf(std::int64_t begin, std::int64_t end, std::vector<ColumnRange>& ranges) const;

  /// What MinMaxColumnsOfAllChannels gives for the same samples and columns.
  std::vector<std::vector<ColumnRange>> Columns(std::int64_t first, std::int64_t count, int columns) const;

  /// Bytes the pyramid holds beyond the record.
  std::size_t bytes() const;

 private:
  struct Level {
    std::int64_t block = 0;           // samples per block
    std::vector<ColumnRange> ranges;  // [block * channels + c]
  };
  void Scan(std::int64_t begin, std::int64_t end, int level, std::vector<ColumnRange>& ranges, bool& seeded) const;

  const Waveform& waveform_;
  int channels_ = 0;
  std::vector<Level> levels_;  // finest first
};

}  // namespace memmerge::ui
