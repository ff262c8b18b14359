#pragma once

#include <cstdint>
#include <vector>

#include "memfile/file_io.h"
#include "memfile/result.h"
#include "memfile/side_info.h"

namespace memmerge {

/// The header area of a merged file: the master's block 0 with the block count H0 + C1,
/// the master's blocks up to its last active channel block, the slave's active channel
/// blocks renumbered after the master's channels with their range rescaled to the
/// master's scale, then the master's remaining information blocks.
///
/// Expects both sides checked: at least one active channel each, every active channel
/// block below the side's header block count, and each file holding its header area.
/// Fails when a counts-per-division text is not a number, the slave's is 0, or H0 + C1
/// does not fit 16 bits.
Result<std::vector<std::uint8_t>> BuildMergedHeader(const ReadOnlyFile& master, const ReadOnlyFile& slave,
                                                    const SideInfo& master_info, const SideInfo& slave_info,
                                                    float sample_scale_factor);

/// The slave's range text rewritten to the master's scale as it goes into bytes 49-58
/// of the block: the number text of x x master counts / slave counts / factor, followed
/// by the 7 bytes after the number in the block, of which the first 6 characters replace
/// bytes 49-54.
void RescaleRangeText(std::span<std::uint8_t> block, std::string_view range_text, double master_counts_per_div,
                      double slave_counts_per_div, float sample_scale_factor);

}  // namespace memmerge
