#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "export/recording_scale.h"
#include "memfile/recording_header.h"

namespace memmerge {

// What a command or a view picks out of a recording before reading its samples: the
// channels by label and the samples by time. The export, `measure` and the preview
// pick alike, so that the same bounds name the same samples everywhere.

/// The data section's positions of the channels labelled so, in that order; empty
/// labels: every channel in its order. Invalid, naming the file (name): a label the
/// recording does not have (the message lists those it has), or one named twice.
Result<std::vector<std::int64_t>> ChannelIndices(const RecordingScale& scale, const std::vector<std::string>& labels,
                                                 const std::string& name);

/// Whether the chosen channels' values have a physical value: Unusable, naming the file,
/// when the counts per division are 0 or a channel's range has no usable number (its
/// values would all read 0, which looks like a measurement) or one so large that a
/// value would not be finite.
Status CheckPhysicalScale(const RecordingHeader& header, const RecordingScale& scale,
                          const std::vector<std::int64_t>& channels, const std::string& name);

/// Samples first .. first + count - 1.
struct SampleWindow {
  std::int64_t first = 0;
  std::int64_t count = 0;
  friend bool operator==(const SampleWindow&, const SampleWindow&) = default;
};

/// The samples whose times, as RecordingScale::TimeOf gives them, lie within from <= t
/// <= to (an unset bound: the record's first or last sample). A bound equal to a
/// sample's time takes that sample. Possibly empty.
SampleWindow SamplesWithin(const RecordingScale& scale, std::int64_t samples, std::optional<double> from,
                           std::optional<double> to);

/// SamplesWithin, refused (Invalid, naming the file) when a bound is not a number or the
/// window holds no sample, from after to included; the message gives the record's span.
Result<SampleWindow> SelectSamples(const RecordingScale& scale, std::int64_t samples, std::optional<double> from,
                                   std::optional<double> to, const std::string& name);

}  // namespace memmerge
