#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "memfile/data_channels.h"
#include "memfile/recording_header.h"

namespace memmerge {

/// One channel of a data section with what turns its sample values into physical ones.
struct ScaledChannel {
  std::string label;           // "ch3"
  std::string range_text;      // as shown: "500mV"
  std::string unit;            // what follows the range's number: "mV"; empty when lost
  double range_per_div = 0;    // the range's number: 500
  double units_per_count = 0;  // range per division / counts per division; 0 when unknown

  /// A decoded sample value in the unit of the range. The preview draws and every
  /// export writes exactly this number.
  double Physical(int value) const { return value * units_per_count; }
};

/// A recording's time base and the scale of each of its channels: the one place where
/// samples become seconds and physical values.
struct RecordingScale {
  std::vector<ScaledChannel> channels;  // every channel of the data section, in word order
  std::int32_t pretrigger_samples = 0;  // PretriggerSamplesOf, as the merge takes it
  double sample_rate_hz = 0;            // the header's rate, positive

  /// Seconds of sample k from the trigger point: negative before it.
  double TimeOf(std::int64_t k) const { return (static_cast<double>(k) - pretrigger_samples) / sample_rate_hz; }
};

/// The unit after the number of a range text: "500mV" -> "mV", "1.25V" -> "V".
std::string RangeUnit(std::string_view shown_range_text);

/// A channel's scale: its range's number over the recording's counts per division, as
/// the panel shows them; 0 units per count when the counts per division are 0.
ScaledChannel ScaleChannel(const DataChannel& channel, double counts_per_div);

/// The scale of a recording whose data section holds these channels. Fails, naming the
/// file: a sampling rate that is not positive (no time axis), a pre-trigger that does
/// not fit 32 bits.
Result<RecordingScale> ScaleOf(const RecordingHeader& header, const std::vector<DataChannel>& channels,
                               const std::string& name);

}  // namespace memmerge
