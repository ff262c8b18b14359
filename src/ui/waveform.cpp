#include "ui/waveform.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <new>

#include "memfile/channel_block.h"
#include "memfile/file_io.h"
#include "memfile/header_block.h"
#include "memfile/number_text.h"
#include "memfile/shown_values.h"
#include "merge/pair_values.h"

namespace memmerge::ui {
namespace {

// A merged recording holds the master's channels and the slave's, 16 each at most.
constexpr std::size_t kMaxMergedChannels = 2 * kChannelSlots;

template <WordFormat Format>
void ScanColumns(const Waveform& waveform, std::int64_t first, std::int64_t count, int columns,
                 std::vector<std::vector<ColumnRange>>& ranges) {
  const auto decode = [](StoredWord word) { return WordValue<Format>(word); };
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

WaveformChannel ChannelOf(std::string label, std::string_view range_field, double counts_per_div) {
  WaveformChannel channel;
  channel.label = std::move(label);
  channel.range_text = ShownRangeText(range_field);
  channel.unit = RangeUnit(channel.range_text);
  channel.range_per_div = LenientNumberParse(channel.range_text);
  channel.units_per_count = counts_per_div != 0.0 ? channel.range_per_div / counts_per_div : 0.0;
  return channel;
}

// A merged recording holds the slave's channel blocks right after the master's, so one
// of more than 16 channels goes on past block 16, the last of the recorder's own slots
// and the last the panel reads. Its further channels are the active analog channel
// blocks that follow block 16 without a gap, up to 32 channels in all. They count only
// when the file holds a data section of that many channels: a recorder's own file
// keeps other information after block 16.
Result<std::vector<WaveformChannel>> ChannelsBeyondTheSlots(const ReadOnlyFile& file, const RecordingHeader& header) {
  std::vector<WaveformChannel> channels;
  const int count = header.AnalogChannelCount();
  if (count < 1 || header.Channels.back().Block != kChannelSlots) return channels;
  std::array<std::uint8_t, kBlockSize> block{};
  const std::size_t room = kMaxMergedChannels - static_cast<std::size_t>(count);
  for (int b = kChannelSlots + 1; b < header.HeaderBlockCount && channels.size() < room; ++b) {
    if (auto read = file.ReadPadded(BlockOffset(b), block); !read) return read.error();
    if (!IsActiveAnalogChannelBlock(block)) break;
    const std::string label = "ch" + NumberText(LenientNumberParse(ChannelNumberField(block)));
    channels.push_back(ChannelOf(label, RangeField(block), CountsPerDivShown(header)));
  }
  const std::uint64_t end =
      DataSectionOffset(header.HeaderBlockCount) +
      DataSectionBytes(count + static_cast<std::int64_t>(channels.size()), header.TotalSampleCount);
  if (file.size() < end) channels.clear();
  return channels;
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
  return WithWordFormat(header.Format, [&]<WordFormat F>() { return WordValue<F>(word); });
}

Result<Waveform> LoadWaveform(const std::filesystem::path& path) {
  auto read = ReadRecordingHeader(path);
  if (!read) return read.error();
  const RecordingHeader& header = *read;
  const std::string name = DisplayPath(path);
  if (header.AnalogChannelCount() < 1) return MakeError(ErrorKind::Unusable, Msg(MessageId::NoActiveChannel, name));
  if (header.TotalSampleCount < 1) return MakeError(ErrorKind::Unusable, Msg(MessageId::WaveformNoSamples, name));
  // A negative number of samples per division passes the panel, but gives no time axis.
  if (!(header.SamplingRateHz > 0)) {
    return MakeError(ErrorKind::Unusable,
                     Msg(MessageId::RateGivesNoTimeAxis, name, NumberText(header.SamplingRateKHz)));
  }
  const auto pretrigger = PretriggerSamplesOf(header, name);
  if (!pretrigger) return pretrigger.error();

  auto file = ReadOnlyFile::Open(path);
  if (!file) return file.error();
  std::vector<WaveformChannel> channels;
  for (const AnalogChannel& channel : header.Channels) {
    channels.push_back(ChannelOf("ch" + NumberText(channel.Number), channel.RangeText, CountsPerDivShown(header)));
  }
  auto beyond = ChannelsBeyondTheSlots(*file, header);
  if (!beyond) return beyond.error();
  channels.insert(channels.end(), beyond->begin(), beyond->end());

  const auto channel_count = static_cast<std::int64_t>(channels.size());
  try {
    auto data = ReadDataSection(*file, header.HeaderBlockCount, channel_count, header.TotalSampleCount);
    if (!data) return data.error();
    return Waveform{header, std::move(channels), std::move(*data), *pretrigger, header.SamplingRateHz};
  } catch (const std::bad_alloc&) {
    // The file's size bounds the table, but a large file may still not fit in memory.
    return MakeError(ErrorKind::OutOfMemory, Msg(MessageId::NotEnoughMemoryForData, name,
                                                 DataSectionBytes(channel_count, header.TotalSampleCount)));
  }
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
  WithWordFormat(waveform.header.Format,
                 [&]<WordFormat F>() { ScanColumns<F>(waveform, first, count, columns, ranges); });
  return ranges;
}

}  // namespace memmerge::ui
