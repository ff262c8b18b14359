#pragma once

#include <cstdint>
#include <string>

#include "memfile/recording_header.h"
#include "memfile/result.h"
#include "memfile/word_format.h"

namespace memmerge {

/// Scale of slave values onto the master's: 4 for an MR8880 master with a slave of
/// another model, 0.25 the other way round, 1 for two recorders of one word format.
float SampleScaleFactorFor(WordFormat master, WordFormat slave);

/// Samples before the trigger point: record length x samples per division x
/// pre-trigger percent x 0.01, each as the panel shows it, rounded half to even. Fails
/// when the product does not fit 32 bits. name names the file in messages.
Result<std::int32_t> PretriggerSamplesOf(const RecordingHeader& header, const std::string& name);

/// Index of the last sample of a full record: samples per division x record length,
/// as the panel shows them, rounded half to even. Fails like PretriggerSamplesOf.
Result<std::int32_t> RecordSpanOf(const RecordingHeader& header, const std::string& name);

}  // namespace memmerge
