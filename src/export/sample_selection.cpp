/*
 * Picks what a command reads from a recording. ChannelIndices finds channel positions by label,
 * and CheckPhysicalScale makes sure those channels give finite, nonzero values. SamplesWithin
 * finds the samples whose times lie between two optional bounds. SelectSamples wraps it, refusing
 * NaN bounds and empty windows. Both go through RecordingScale::TimeOf, so a given time maps to
 * the same samples for every caller.
 */
#include "export/sample_selection.h"

#include <algorithm>
#include <cmath>

#include "memfile/number_text.h"
#include "memfile/shown_values.h"

namespace memmerge {

Result<std::vector<std::int64_t>> ChannelIndices(const RecordingScale& scale, const std::vector<std::string>& labels,
                                                 const std::string& name) {
  std::vector<std::int64_t> picked;
  // With no labels, every channel is picked and the loop below does nothing.
  if (labels.empty()) {
    for (std::size_t c = 0; c < scale.channels.size(); ++c) picked.push_back(static_cast<std::int64_t>(c));
  }
  for (const std::string& label : labels) {
    const auto found = std::find_if(scale.channels.begin(), scale.channels.end(),
                                    [&](const ScaledChannel& channel) { return channel.label == label; });
    if (found == scale.channels.end()) {
      std::string present;
      // Lists the labels the recording has, as "ch1, ch2, ch3", for the message.
      for (const ScaledChannel& channel : scale.channels) present += (present.empty() ? "" : ", ") + channel.label;
      return MakeError(ErrorKind::Invalid, Msg(MessageId::NoSuchChannel, name, label, present));
    }
    const auto index = static_cast<std::int64_t>(found - scale.channels.begin());
    // A label given twice finds an index that is already picked.
    if (std::find(picked.begin(), picked.end(), index) != picked.end()) {
      return MakeError(ErrorKind::Invalid, Msg(MessageId::ChannelNamedTwice, name, label));
    }
    picked.push_back(index);
  }
  return picked;
}

Status CheckPhysicalScale(const RecordingHeader& header, const RecordingScale& scale,
                          const std::vector<std::int64_t>& channels, const std::string& name) {
  const double counts_per_div = CountsPerDivShown(header);
  // With 0 counts per division every channel's units per count is 0, so this is reported once for
  // the recording.
  if (counts_per_div == 0.0) {
    return MakeError(ErrorKind::Unusable, Msg(MessageId::CountsPerDivGivesNoScale, name, NumberText(counts_per_div)));
  }
  for (const std::int64_t index : channels) {
    const ScaledChannel& channel = scale.channels[static_cast<std::size_t>(index)];
    // Every decoded value, up to 65535 counts from 0, must give a number too.
    const double units_per_count = channel.units_per_count;
    // Times 65536 covers the largest value a word can give, so a scale such as 1e305, finite on
    // its own, is refused; NaN fails isfinite as well.
    if (!std::isfinite(units_per_count * 65536.0) || units_per_count == 0.0) {
      return MakeError(ErrorKind::Unusable, Msg(MessageId::RangeGivesNoScale, name, channel.label, channel.range_text));
    }
  }
  return {};
}

// The search starts from the rate's estimate and settles on TimeOf itself, so that a
// bound equal to a sample's time takes that sample.
SampleWindow SamplesWithin(const RecordingScale& scale, std::int64_t samples, std::optional<double> from,
                           std::optional<double> to) {
  // Inverts TimeOf: at 1000 Hz with 100 pre-trigger samples, 0.05 s gives sample 150. Clamping
  // before the cast keeps the result in int64 range.
  const auto estimate = [&](double seconds) {
    const double k = seconds * scale.sample_rate_hz + scale.pretrigger_samples;
    return static_cast<std::int64_t>(std::clamp(k, -1.0, static_cast<double>(samples)));
  };
  std::int64_t first = 0;
  if (from) {
    // The walks correct any rounding in the estimate, settling on the lowest sample whose time is
    // at least from.
    first = std::clamp<std::int64_t>(estimate(*from), 0, samples);
    while (first > 0 && scale.TimeOf(first - 1) >= *from) --first;
    while (first < samples && scale.TimeOf(first) < *from) ++first;
  }
  std::int64_t last = samples - 1;
  if (to) {
    // The walks settle on the highest sample whose time is at most to; this is -1 when none is.
    last = std::clamp<std::int64_t>(estimate(*to), -1, samples - 1);
    while (last < samples - 1 && scale.TimeOf(last + 1) <= *to) ++last;
    while (last >= 0 && scale.TimeOf(last) > *to) --last;
  }
  // When last falls below first (from after to, or both bounds beyond one end), count is 0.
  return {first, std::max<std::int64_t>(0, last - first + 1)};
}

Result<SampleWindow> SelectSamples(const RecordingScale& scale, std::int64_t samples, std::optional<double> from,
                                   std::optional<double> to, const std::string& name) {
  // Start and end serve only the message.
  const double start = scale.TimeOf(0);
  const double end = scale.TimeOf(samples - 1);
  // NaN is refused first, because every comparison with it is false and the walks would then
  // ignore the bound.
  for (const auto& bound : {from, to}) {
    if (bound && std::isnan(*bound)) return MakeError(ErrorKind::Invalid, Msg(MessageId::TimeBoundNotANumber, name));
  }
  const SampleWindow window = SamplesWithin(scale, samples, from, to);
  if (window.count > 0) return window;
  // An unset bound is shown as the record's own start or end.
  return MakeError(ErrorKind::Invalid, Msg(MessageId::EmptyTimeWindow, name, NumberText(from.value_or(start)),
                                           NumberText(to.value_or(end)), NumberText(start), NumberText(end)));
}

}  // namespace memmerge
