#pragma once

#include <cstdint>
#include <string>

#include "base/result.h"
#include "memfile/recording_header.h"

namespace memmerge {

/// Samples before the trigger point: record length x samples per division x
/// pre-trigger percent x 0.01, each as the panel shows it, rounded half to even. Fails
/// when the product does not fit 32 bits. name names the file in messages.
Result<std::int32_t> PretriggerSamplesOf(const RecordingHeader& header, const std::string& name);

/// Index of the last sample of a full record: samples per division x record length,
/// as the panel shows them, rounded half to even. Fails like PretriggerSamplesOf.
Result<std::int32_t> RecordSpanOf(const RecordingHeader& header, const std::string& name);

}  // namespace memmerge
