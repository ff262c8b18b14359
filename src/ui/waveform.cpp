/*
 * Loads a recording's header, scale and whole data section into memory, and reduces a window of
 * samples to the minimum and maximum of each pixel column. LoadWaveform opens the source, reads
 * the data section in one call, and turns an allocation failure into an out-of-memory error. Both
 * reductions first clamp the window to the record, then split it with SamplesOfColumn. The
 * single-channel reduction decodes every sample through Waveform::Value, which dispatches on the
 * word format each time. The all-channel reduction picks the format once and walks the stored
 * words in memory order.
 */
#include "ui/waveform.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <new>

#include "base/file_io.h"
#include "export/recording_source.h"

namespace memmerge::ui {
namespace {

template <WordFormat Format>
void ScanColumns(const Waveform& waveform, std::int64_t first, std::int64_t count, int columns,
                 std::vector<std::vector<ColumnRange>>& ranges) {
  // Format is a template parameter, so the decoding is fixed at compile time instead of being
  // chosen for every word.
  const auto decode = [](StoredWord word) { return WordValue<Format>(word); };
  const auto channels = static_cast<int>(waveform.scale.channels.size());
  const StoredWord* words = waveform.data.words();
  // The words of a sample lie together: channel c of sample k is at words[k * stride + c], so
  // adding stride moves to the next sample.
  const std::int64_t stride = waveform.data.channels();
  std::vector<int> low(static_cast<std::size_t>(channels)), high(static_cast<std::size_t>(channels));
  for (int x = 0; x < columns; ++x) {
    const auto [begin, end] = SamplesOfColumn(first, count, columns, x);
    const StoredWord* sample = words + begin * stride;
    // Each column starts with its first sample as both extremes. SamplesOfColumn always gives at
    // least one sample, and the clamped window keeps begin inside the record.
    for (int c = 0; c < channels; ++c) low[c] = high[c] = decode(sample[c]);
    for (std::int64_t k = begin + 1; k < end; ++k) {
      sample += stride;
      for (int c = 0; c < channels; ++c) {
        const int v = decode(sample[c]);
        low[c] = std::min(low[c], v);
        high[c] = std::max(high[c], v);
      }
    }
    for (int c = 0; c < channels; ++c) ranges[c][static_cast<std::size_t>(x)] = {low[c], high[c]};
  }
}

}  // namespace

int Waveform::Value(std::int64_t k, int c) const {
  const StoredWord word = data.at(k, c);
  // The format switch runs on every call. A loop of Value calls therefore pays it once per sample,
  // which the all-channel scan avoids.
  return WithWordFormat(header.Format, [&]<WordFormat F>() { return WordValue<F>(word); });
}

Result<Waveform> LoadWaveform(const std::filesystem::path& path) {
  auto source = OpenRecordingSource(path);
  if (!source) return source.error();
  const std::int64_t channels = source->channel_count();
  const std::int64_t samples = source->sample_count();
  try {
    auto data = ReadDataSection(source->file, source->header.HeaderBlockCount, channels, samples);
    if (!data) return data.error();
    return Waveform{std::move(source->header), std::move(source->scale), std::move(*data)};
  } catch (const std::bad_alloc&) {
    // The file's size bounds the table, but a large file may still not fit in memory.
    return MakeError(ErrorKind::OutOfMemory,
                     Msg(MessageId::NotEnoughMemoryForData, DisplayPath(path), DataSectionBytes(channels, samples)));
  }
}

std::vector<ColumnRange> MinMaxColumns(const Waveform& waveform, int c, std::int64_t first, std::int64_t count,
                                       int columns) {
  std::vector<ColumnRange> ranges;
  if (columns <= 0 || count <= 0) return ranges;
  // Clamping first and then shortening keeps the window inside the record. Example: with 1000
  // samples, first 990 and count 50 become count 10. A first at or past the end leaves count 0 and
  // an empty result.
  first = std::clamp<std::int64_t>(first, 0, waveform.sample_count());
  count = std::min(count, waveform.sample_count() - first);
  if (count <= 0) return ranges;
  ranges.resize(static_cast<std::size_t>(columns));
  for (int x = 0; x < columns; ++x) {
    const auto [begin, end] = SamplesOfColumn(first, count, columns, x);
    int low = waveform.Value(begin, c);
    int high = low;
    for (std::int64_t k = begin + 1; k < end; ++k) {
      const int v = waveform.Value(k, c);
      low = std::min(low, v);
      high = std::max(high, v);
    }
    ranges[static_cast<std::size_t>(x)] = {low, high};
  }
  return ranges;
}

std::vector<std::vector<ColumnRange>> MinMaxColumnsOfAllChannels(const Waveform& waveform, std::int64_t first,
                                                                 std::int64_t count, int columns) {
  // Makes one vector per scaled channel even when nothing is scanned, so callers can index by
  // channel whatever the window.
  std::vector<std::vector<ColumnRange>> ranges(waveform.scale.channels.size());
  if (columns <= 0 || count <= 0) return ranges;
  first = std::clamp<std::int64_t>(first, 0, waveform.sample_count());
  count = std::min(count, waveform.sample_count() - first);
  if (count <= 0) return ranges;
  for (auto& channel : ranges) channel.resize(static_cast<std::size_t>(columns));
  WithWordFormat(waveform.header.Format,
                 [&]<WordFormat F>() { ScanColumns<F>(waveform, first, count, columns, ranges); });
  return ranges;
}

}  // namespace memmerge::ui
