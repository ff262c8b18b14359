#include "merged_header.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

#include "memfile/channel_block.h"
#include "memfile/header_block.h"
#include "memfile/number_text.h"
#include "memfile/rounding.h"
#include "memfile/shown_values.h"

namespace memmerge {
namespace {

using MasterBlocks = std::function<Status(std::int64_t first, std::int64_t last, std::vector<std::uint8_t>& out)>;

Status AppendBlocks(const ReadOnlyFile& file, std::int64_t first, std::int64_t last, std::vector<std::uint8_t>& out) {
  if (last < first) return {};
  const std::size_t at = out.size();
  out.resize(at + static_cast<std::size_t>(last - first + 1) * kBlockSize);
  return file.ReadExact(BlockOffset(first), std::span(out).subspan(at));
}

// The count goes over F1's digits in place, as the recorders write them from the field's
// first byte. A field that holds its number otherwise (a leading blank or zero, a fraction,
// an exponent) would read as another number after that, and a reader would look for the
// data section in the wrong block: such a field is written anew as the digits and NULs.
void SetMergedHeaderBlockCount(std::span<std::uint8_t> block0, int count) {
  SetHeaderBlockCount(block0, count);
  if (HeaderBlockCountOf(HeaderField(block0, 1)) == count) return;
  std::fill_n(block0.begin() + kFieldSize, kFieldSize, std::uint8_t{0});
  SetHeaderBlockCount(block0, count);
}

}  // namespace

double RescaledRange(double range, double master_counts_per_div, double slave_counts_per_div,
                     float sample_scale_factor) {
  return range * master_counts_per_div / slave_counts_per_div / static_cast<double>(sample_scale_factor);
}

void WriteRescaledRange(std::span<std::uint8_t> block, std::size_t number_length, double value) {
  // The unit is whatever follows the number's own text in the block, blanks included.
  std::string unit(7, '\0');
  for (std::size_t i = 0; i < unit.size() && 48 + number_length + i < block.size(); ++i) {
    unit[i] = static_cast<char>(block[48 + number_length + i]);
  }
  SetRangeText(block, NumberText(value) + unit);
}

namespace {

Result<std::vector<std::uint8_t>> BuildFrom(const MasterBlocks& master, const std::string& master_name,
                                            const ReadOnlyFile& slave, const RecordingHeader& master_header,
                                            const RecordingHeader& slave_header, float sample_scale_factor) {
  const std::string slave_name = DisplayPath(slave.path());
  const double master_counts = CountsPerDivShown(master_header);
  const double slave_counts = CountsPerDivShown(slave_header);
  if (slave_counts == 0.0) return MakeError(ErrorKind::Unusable, Msg(MessageId::SlaveCountsPerDivZero, slave_name));

  const int h0 = master_header.HeaderBlockCount;
  const int c0 = master_header.AnalogChannelCount();
  const int c1 = slave_header.AnalogChannelCount();
  const int merged_count = h0 + c1;
  if (merged_count > 32767) {
    return MakeError(ErrorKind::ValueLimit, Msg(MessageId::MergedHeaderBlockCountTooLarge, master_name, merged_count));
  }
  const int last0 = master_header.Channels[c0 - 1].Block;

  std::vector<std::uint8_t> area;
  area.reserve(static_cast<std::size_t>(merged_count) * kBlockSize);
  if (auto read = master(0, last0, area); !read) return read.error();
  SetMergedHeaderBlockCount(std::span(area).first(kBlockSize), merged_count);

  // Only the slave's active channel blocks, in ascending order, so that the header area
  // has exactly as many blocks as its count says even when the slave skips a slot.
  for (const AnalogChannel& channel : slave_header.Channels) {
    const std::size_t at = area.size();
    if (auto read = AppendBlocks(slave, channel.Block, channel.Block, area); !read) return read.error();
    const std::span<std::uint8_t> block = std::span(area).subspan(at, kBlockSize);
    // The range text as it was read when the file was selected, not as the block holds it now.
    const double range = LenientNumberParse(channel.RangeText);
    const double rescaled = RescaledRange(range, master_counts, slave_counts, sample_scale_factor);
    // A range that overflows would be written as "INF" and read back as nothing: the
    // merged file would describe the slave's channels wrongly.
    if (!std::isfinite(rescaled)) {
      return MakeError(ErrorKind::ValueLimit, Msg(MessageId::RescaledRangeNotFinite, slave_name, channel.Block,
                                                  ShownRangeText(channel.RangeText), NumberText(rescaled)));
    }
    WriteRescaledRange(block, NumberText(range).size(), rescaled);
    const int number = RoundHalfEvenTo<std::int16_t>(LenientNumberParse(ChannelNumberField(block))).value_or(0);
    SetChannelNumber(block, number + c0);
  }

  if (auto read = master(last0 + 1, h0 - 1, area); !read) return read.error();
  return area;
}

}  // namespace

Result<std::vector<std::uint8_t>> BuildMergedHeader(const ReadOnlyFile& master, const ReadOnlyFile& slave,
                                                    const RecordingHeader& master_header,
                                                    const RecordingHeader& slave_header, float sample_scale_factor) {
  const MasterBlocks blocks = [&master](std::int64_t first, std::int64_t last, std::vector<std::uint8_t>& out) {
    return AppendBlocks(master, first, last, out);
  };
  return BuildFrom(blocks, DisplayPath(master.path()), slave, master_header, slave_header, sample_scale_factor);
}

Result<std::vector<std::uint8_t>> BuildMergedHeaderOnArea(std::span<const std::uint8_t> master_area,
                                                          const std::string& master_name, const ReadOnlyFile& slave,
                                                          const RecordingHeader& master_header,
                                                          const RecordingHeader& slave_header,
                                                          float sample_scale_factor) {
  const MasterBlocks blocks = [&](std::int64_t first, std::int64_t last, std::vector<std::uint8_t>& out) -> Status {
    if (last < first) return {};
    const auto from = static_cast<std::size_t>(BlockOffset(first));
    const auto to = static_cast<std::size_t>(BlockOffset(last + 1));
    if (to > master_area.size()) {
      return MakeError(ErrorKind::TooShort, Msg(MessageId::HeaderAreaCut, master_name, master_area.size(), to));
    }
    out.insert(out.end(), master_area.begin() + static_cast<std::ptrdiff_t>(from),
               master_area.begin() + static_cast<std::ptrdiff_t>(to));
    return {};
  };
  return BuildFrom(blocks, master_name, slave, master_header, slave_header, sample_scale_factor);
}

}  // namespace memmerge
