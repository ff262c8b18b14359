#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/file_io.h"
#include "base/result.h"
#include "memfile/recording_header.h"

namespace memmerge {

/// The header area of a merged file: the master's block 0 with the block count H0 + C1,
/// the master's blocks up to its last active channel block, the slave's active channel
/// blocks renumbered after the master's channels with their range rescaled to the
/// master's scale, then the master's remaining information blocks.
///
/// Expects both sides checked: at least one active channel each, every active channel
/// block below the side's header block count, and each file holding its header area.
/// Fails when the slave's counts per division is 0, a rescaled range is no finite
/// number, or H0 + C1 does not fit 16 bits.
Result<std::vector<std::uint8_t>> BuildMergedHeader(const ReadOnlyFile& master, const ReadOnlyFile& slave,
                                                    const RecordingHeader& master_header,
                                                    const RecordingHeader& slave_header, float sample_scale_factor);

/// The same with the master's header area given as its bytes (block 0 onwards, at least
/// up to its header block count): the merged file of the steps before in a set, which is
/// never written. master_name names it in messages.
Result<std::vector<std::uint8_t>> BuildMergedHeaderOnArea(std::span<const std::uint8_t> master_area,
                                                          const std::string& master_name, const ReadOnlyFile& slave,
                                                          const RecordingHeader& master_header,
                                                          const RecordingHeader& slave_header,
                                                          float sample_scale_factor);

/// The number a slave's range comes to on the master's scale:
/// x x master counts / slave counts / factor, left to right in double precision.
double RescaledRange(double range, double master_counts_per_div, double slave_counts_per_div,
                     float sample_scale_factor);

/// Writes the rescaled range into bytes 49-58 of the block: the number text of value,
/// followed by the 7 bytes after the old number (of length number_length) in the
/// block, of which the first 6 characters replace bytes 49-54.
void WriteRescaledRange(std::span<std::uint8_t> block, std::size_t number_length, double value);

}  // namespace memmerge
