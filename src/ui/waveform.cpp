#include "ui/waveform.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "memfile/file_io.h"
#include "memfile/number_text.h"
#include "merge/pair_values.h"

namespace memmerge::ui {
namespace {

// The decoding of Waveform::Value, chosen once per pass instead of once per word; the
// word as one 16-bit load, so that the compiler can decode many channels at once.
inline std::uint16_t Raw(StoredWord word) {
  std::uint16_t raw;
  std::memcpy(&raw, &word, sizeof raw);
  if constexpr (std::endian::native == std::endian::little) raw = static_cast<std::uint16_t>((raw << 8) | (raw >> 8));
  return raw;
}
struct DecodeLayout41 {
  int operator()(StoredWord word) const { return static_cast<std::int16_t>(Raw(word)); }
};
struct DecodeLayout80 {
  int operator()(StoredWord word) const { return Raw(word) - 8192; }
};

template <class Decode>
void ScanColumns(const Waveform& waveform, std::int64_t first, std::int64_t count, int columns,
                 std::vector<std::vector<ColumnRange>>& ranges) {
  const Decode decode;
  const auto channels = static_cast<int>(waveform.channels.size());
  const StoredWord* words = waveform.data.words();
  const std::int64_t stride = waveform.data.channels();
  std::vector<int> low(static_cast<std::size_t>(channels)), high(static_cast<std::size_t>(channels));
  for (int x = 0; x < columns; ++x) {
    const std::int64_t begin = first + x * count / columns;
    const std::int64_t end = std::max(first + (x + 1) * count / columns, begin + 1);
    const StoredWord* sample = words + begin * stride;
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

std::string RangeUnit(std::string_view text) {
  std::size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  while (i < text.size() && ((text[i] >= '0' && text[i] <= '9') || text[i] == '.')) ++i;
  std::string_view unit = text.substr(i);
  while (!unit.empty() && (unit.front() == ' ')) unit.remove_prefix(1);
  while (!unit.empty() && (unit.back() == ' ' || unit.back() == '\0')) unit.remove_suffix(1);
  return std::string(unit);
}

int Waveform::Value(std::int64_t k, int c) const {
  const StoredWord word = data.at(k, c);
  const int raw = (word.b0 << 8) | word.b1;
  if (info.LayoutCode == 80) return raw - 8192;
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(raw));
}

Result<Waveform> LoadWaveform(const std::filesystem::path& path) {
  const SideRead read = ReadSideInfo(path);
  if (read.outcome != SideReadOutcome::Read) return MakeError(ErrorKind::Unusable, read.message);
  const SideInfo& info = read.info;
  const std::string name = DisplayPath(path);
  if (info.AnalogChannelCount < 1) return MakeError(ErrorKind::Unusable, name + ": no active analog channel");
  if (info.TotalSampleCount < 1) return MakeError(ErrorKind::Unusable, name + ": no samples");
  // A negative number of samples per division passes the panel, but gives no time axis.
  if (!(info.SamplingRateHz > 0)) {
    return MakeError(ErrorKind::Unusable,
                     name + ": sampling rate of " + info.SamplingRateKHz + " kHz gives no time axis");
  }
  const auto pretrigger = PretriggerSamplesOf(info, name);
  if (!pretrigger) return pretrigger.error();

  auto file = ReadOnlyFile::Open(path);
  if (!file) return file.error();
  auto data = ReadDataSection(*file, info.HeaderBlockCount, info.AnalogChannelCount, info.TotalSampleCount);
  if (!data) return data.error();

  Waveform waveform{info, {}, std::move(*data), *pretrigger, info.SamplingRateHz};
  const double counts_per_div = StrictNumberParse(info.CountsPerDiv).value_or(0.0);
  for (int row = 0; row < info.AnalogChannelCount; ++row) {
    WaveformChannel channel;
    channel.label = info.ChannelLabel[row];
    channel.range_text = ShownRangeText(info.RangeText[row]);
    channel.unit = RangeUnit(channel.range_text);
    channel.range_per_div = LenientNumberParse(channel.range_text);
    channel.units_per_count = counts_per_div != 0.0 ? channel.range_per_div / counts_per_div : 0.0;
    waveform.channels.push_back(std::move(channel));
  }
  return waveform;
}

std::vector<ColumnRange> MinMaxColumns(const Waveform& waveform, int c, std::int64_t first, std::int64_t count,
                                       int columns) {
  std::vector<ColumnRange> ranges;
  if (columns <= 0 || count <= 0) return ranges;
  first = std::clamp<std::int64_t>(first, 0, waveform.sample_count());
  count = std::min(count, waveform.sample_count() - first);
  if (count <= 0) return ranges;
  ranges.resize(static_cast<std::size_t>(columns));
  for (int x = 0; x < columns; ++x) {
    const std::int64_t begin = first + x * count / columns;
    const std::int64_t end = std::max(first + (x + 1) * count / columns, begin + 1);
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
  std::vector<std::vector<ColumnRange>> ranges(waveform.channels.size());
  if (columns <= 0 || count <= 0) return ranges;
  first = std::clamp<std::int64_t>(first, 0, waveform.sample_count());
  count = std::min(count, waveform.sample_count() - first);
  if (count <= 0) return ranges;
  for (auto& channel : ranges) channel.resize(static_cast<std::size_t>(columns));
  if (waveform.info.LayoutCode == 80) {
    ScanColumns<DecodeLayout80>(waveform, first, count, columns, ranges);
  } else {
    ScanColumns<DecodeLayout41>(waveform, first, count, columns, ranges);
  }
  return ranges;
}

}  // namespace memmerge::ui
