#pragma once

#include <cstdint>

#include "memfile/result.h"
#include "memfile/side_info.h"

namespace memmerge {

/// Scale of slave values onto the master's: 4 for an MR8880 master with a slave of
/// another model, 0.25 the other way round, 1 for two recorders of one layout.
float SampleScaleFactorFor(std::int16_t master_layout, std::int16_t slave_layout);

/// Samples before the trigger point: record length x samples per division x
/// pre-trigger percent x 0.01, read back from the side's panel texts, rounded half to
/// even. Fails when the samples-per-division text is not a number or the product does
/// not fit 32 bits. side_name is used in messages.
Result<std::int32_t> PretriggerSamplesOf(const SideInfo& info, const std::string& side_name);

/// Index of the last sample of a full record: samples per division x record length,
/// rounded half to even. Fails like PretriggerSamplesOf.
Result<std::int32_t> RecordSpanOf(const SideInfo& info, const std::string& side_name);

}  // namespace memmerge
