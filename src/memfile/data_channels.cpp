#include "memfile/data_channels.h"

#include <array>
#include <cstdint>

#include "memfile/channel_block.h"
#include "memfile/data_section.h"
#include "memfile/header_block.h"
#include "memfile/number_text.h"

namespace memmerge {
namespace {

// A merged recording holds the master's channels and the slave's, 16 each at most.
constexpr std::size_t kMaxMergedChannels = 2 * kChannelSlots;

std::string LabelOf(double channel_number) { return "ch" + NumberText(channel_number); }

// A merged recording holds the slave's channel blocks right after the master's, so one
// of more than 16 channels goes on past block 16, the last of the recorder's own slots
// and the last the panel reads. Its further channels are the active analog channel
// blocks that follow block 16 without a gap, up to 32 channels in all. They count only
// when the file holds a data section of that many channels: a recorder's own file
// keeps other information after block 16.
Result<std::vector<DataChannel>> ChannelsBeyondTheSlots(const ReadOnlyFile& file, const RecordingHeader& header) {
  std::vector<DataChannel> channels;
  const int count = header.AnalogChannelCount();
  if (count < 1 || header.Channels.back().Block != kChannelSlots) return channels;
  std::array<std::uint8_t, kBlockSize> block{};
  const std::size_t room = kMaxMergedChannels - static_cast<std::size_t>(count);
  for (int b = kChannelSlots + 1; b < header.HeaderBlockCount && channels.size() < room; ++b) {
    if (auto read = file.ReadPadded(BlockOffset(b), block); !read) return read.error();
    if (!IsActiveAnalogChannelBlock(block)) break;
    channels.push_back({LabelOf(LenientNumberParse(ChannelNumberField(block))), ShownRangeText(RangeField(block))});
  }
  const std::uint64_t end =
      DataSectionOffset(header.HeaderBlockCount) +
      DataSectionBytes(count + static_cast<std::int64_t>(channels.size()), header.TotalSampleCount);
  if (file.size() < end) channels.clear();
  return channels;
}

}  // namespace

Result<std::vector<DataChannel>> DataSectionChannels(const ReadOnlyFile& file, const RecordingHeader& header) {
  std::vector<DataChannel> channels;
  for (const AnalogChannel& channel : header.Channels) {
    channels.push_back({LabelOf(channel.Number), ShownRangeText(channel.RangeText)});
  }
  auto beyond = ChannelsBeyondTheSlots(file, header);
  if (!beyond) return beyond.error();
  channels.insert(channels.end(), beyond->begin(), beyond->end());
  return channels;
}

}  // namespace memmerge
