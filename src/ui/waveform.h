#pragma once

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "base/result.h"
#include "export/recording_scale.h"
#include "memfile/data_section.h"
#include "memfile/recording_header.h"

namespace memmerge::ui {

/// A recording's samples with what it takes to draw them: values in physical units and
/// time in seconds from the trigger point, by the scale every export uses too.
struct Waveform {
  /// As the panel reads it: of a merged file of more than 16 channels, the first 16.
  RecordingHeader header;
  RecordingScale scale;  // every channel of the data section, and the time base
  WordTable data;        // the data section as stored

  std::int64_t sample_count() const { return data.samples(); }
  /// The decoded value of channel c at sample k. A word no MR8880 value encodes is
  /// taken at face value rather than refused: a preview shows what is there.
  int Value(std::int64_t k, int c) const;
  /// Seconds from the trigger point: negative before it.
  double TimeOf(std::int64_t k) const { return scale.TimeOf(k); }
  /// Value of channel c at sample k in the unit of its range.
  double Physical(std::int64_t k, int c) const { return scale.channels[c].Physical(Value(k, c)); }
};

/// Reads a recording's information and its whole data section (one read). The channels
/// are the active analog channels of the recorder's 16 slots, and in a merged file of
/// more than 16 channels also the slave's channel blocks that follow them. Fails with a
/// message naming the file for anything the merge would refuse to read: not recognised,
/// unusable, no channel or sample, a data section beyond the end of the file; and a
/// sampling rate that is not positive, which gives no time axis.
Result<Waveform> LoadWaveform(const std::filesystem::path& path);

/// The smallest and largest value of the samples that fall on one pixel column.
struct ColumnRange {
  int min = 0;
  int max = 0;
  friend bool operator==(const ColumnRange&, const ColumnRange&) = default;
};

/// Samples begin .. end - 1.
struct SampleRun {
  std::int64_t begin = 0;
  std::int64_t end = 0;
};

/// The samples pixel column x covers when samples first .. first + count - 1 are spread
/// over columns columns: first + x*count/columns up to (not including) first +
/// (x+1)*count/columns, and at least one sample, so that fewer samples than columns
/// still draw a continuous line. Every reduction to columns splits so, so that each
/// gives the same picture.
inline SampleRun SamplesOfColumn(std::int64_t first, std::int64_t count, int columns, int x) {
  const std::int64_t begin = first + x * count / columns;
  return {begin, std::max(first + (x + 1) * count / columns, begin + 1)};
}

/// Samples first .. first + count - 1 of channel c spread over columns pixel columns as
/// SamplesOfColumn splits them. One pass over the samples, whatever their number.
std::vector<ColumnRange> MinMaxColumns(const Waveform& waveform, int c, std::int64_t first, std::int64_t count,
                                       int columns);

/// MinMaxColumns of every channel at once, indexed [channel][column]: one pass over the
/// data section in memory order, so that a record of many channels is read once rather
/// than once per channel.
std::vector<std::vector<ColumnRange>> MinMaxColumnsOfAllChannels(const Waveform& waveform, std::int64_t first,
                                                                 std::int64_t count, int columns);

}  // namespace memmerge::ui
