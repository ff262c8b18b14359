#include "merge/merged_header.h"

#include <algorithm>
#include <string>

#include "memfile/channel_block.h"
#include "memfile/header_block.h"
#include "memfile/number_text.h"
#include "memfile/rounding.h"

namespace memmerge {
namespace {

Result<double> CountsPerDivOf(const SideInfo& info, const std::string& name) {
  const auto counts = StrictNumberParse(info.CountsPerDiv);
  if (!counts) {
    return MakeError(ErrorKind::Unusable, name + ": counts per division \"" + info.CountsPerDiv + "\" is not a number");
  }
  return *counts;
}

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

void RescaleRangeText(std::span<std::uint8_t> block, std::string_view range_text, double master_counts_per_div,
                      double slave_counts_per_div, float sample_scale_factor) {
  const double x = LenientNumberParse(range_text);
  const std::size_t number_length = NumberText(x).size();
  // The unit is whatever follows the number's own text in the block, blanks included.
  std::string unit(7, '\0');
  for (std::size_t i = 0; i < unit.size() && 48 + number_length + i < block.size(); ++i) {
    unit[i] = static_cast<char>(block[48 + number_length + i]);
  }
  const double v = x * master_counts_per_div / slave_counts_per_div / static_cast<double>(sample_scale_factor);
  SetRangeText(block, NumberText(v) + unit);
}

Result<std::vector<std::uint8_t>> BuildMergedHeader(const ReadOnlyFile& master, const ReadOnlyFile& slave,
                                                    const SideInfo& master_info, const SideInfo& slave_info,
                                                    float sample_scale_factor) {
  const std::string master_name = DisplayPath(master.path());
  const std::string slave_name = DisplayPath(slave.path());
  const auto master_counts = CountsPerDivOf(master_info, master_name);
  if (!master_counts) return master_counts.error();
  const auto slave_counts = CountsPerDivOf(slave_info, slave_name);
  if (!slave_counts) return slave_counts.error();
  if (*slave_counts == 0.0) {
    return MakeError(ErrorKind::Unusable, slave_name + ": counts per division is 0, so ranges cannot be rescaled");
  }

  const int h0 = master_info.HeaderBlockCount;
  const int c0 = master_info.AnalogChannelCount;
  const int c1 = slave_info.AnalogChannelCount;
  const int merged_count = h0 + c1;
  if (merged_count > 32767) {
    return MakeError(ErrorKind::ValueLimit, master_name + ": merged header block count " +
                                                std::to_string(merged_count) + " does not fit 16 bits");
  }
  const int last0 = master_info.AnalogChannelBlock[c0 - 1];

  std::vector<std::uint8_t> area;
  area.reserve(static_cast<std::size_t>(merged_count) * kBlockSize);
  if (auto read = AppendBlocks(master, 0, last0, area); !read) return read.error();
  SetMergedHeaderBlockCount(std::span(area).first(kBlockSize), merged_count);

  // Only the slave's active channel blocks, in ascending order, so that the header area
  // has exactly as many blocks as its count says even when the slave skips a slot.
  for (int k = 0; k < c1; ++k) {
    const int block_number = slave_info.AnalogChannelBlock[k];
    const std::size_t at = area.size();
    if (auto read = AppendBlocks(slave, block_number, block_number, area); !read) return read.error();
    const std::span<std::uint8_t> block = std::span(area).subspan(at, kBlockSize);
    RescaleRangeText(block, slave_info.RangeTextByBlock[block_number], *master_counts, *slave_counts,
                     sample_scale_factor);
    const int channel = RoundHalfEvenTo<std::int16_t>(LenientNumberParse(ChannelNumberField(block))).value_or(0);
    SetChannelNumber(block, channel + c0);
  }

  if (auto read = AppendBlocks(master, last0 + 1, h0 - 1, area); !read) return read.error();
  return area;
}

}  // namespace memmerge
