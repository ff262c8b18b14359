/*
 * Turns a recording's header and data-section channels into a RecordingScale. ScaleOf refuses a
 * rate that is not positive, and any pre-trigger that PretriggerSamplesOf refuses. It then gives
 * each channel its units per count: the range text's number over the shown counts per division,
 * which are computed once. RangeUnit cuts the unit from the same range text.
 */
#include "export/recording_scale.h"

#include "memfile/number_text.h"
#include "memfile/record_values.h"
#include "memfile/shown_values.h"

namespace memmerge {

std::string RangeUnit(std::string_view text) {
  std::size_t i = 0;
  // One sign is skipped, then digits and dots, so "-1.25V" leaves "V"; a text with no number keeps
  // all of it as its unit.
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  while (i < text.size() && ((text[i] >= '0' && text[i] <= '9') || text[i] == '.')) ++i;
  std::string_view unit = text.substr(i);
  while (!unit.empty() && (unit.front() == ' ')) unit.remove_prefix(1);
  while (!unit.empty() && (unit.back() == ' ' || unit.back() == '\0')) unit.remove_suffix(1);
  return std::string(unit);
}

ScaledChannel ScaleChannel(const DataChannel& channel, double counts_per_div) {
  ScaledChannel scaled;
  scaled.label = channel.label;
  scaled.range_text = channel.range_text;
  scaled.unit = RangeUnit(channel.range_text);
  scaled.range_per_div = LenientNumberParse(channel.range_text);
  // Counts per division of 0 give 0 instead of an infinite or NaN scale; 500 over 20 gives 25 per
  // count.
  scaled.units_per_count = counts_per_div != 0.0 ? scaled.range_per_div / counts_per_div : 0.0;
  return scaled;
}

Result<RecordingScale> ScaleOf(const RecordingHeader& header, const std::vector<DataChannel>& channels,
                               const std::string& name) {
  // A negative number of samples per division passes the panel, but gives no time axis.
  if (!(header.SamplingRateHz > 0)) {
    // The test is written as !(rate > 0) so that a NaN rate is refused too.
    return MakeError(ErrorKind::Unusable,
                     Msg(MessageId::RateGivesNoTimeAxis, name, NumberText(header.SamplingRateKHz)));
  }
  const auto pretrigger = PretriggerSamplesOf(header, name);
  if (!pretrigger) return pretrigger.error();
  RecordingScale scale;
  scale.pretrigger_samples = *pretrigger;
  scale.sample_rate_hz = header.SamplingRateHz;
  const double counts_per_div = CountsPerDivShown(header);
  for (const DataChannel& channel : channels) scale.channels.push_back(ScaleChannel(channel, counts_per_div));
  return scale;
}

}  // namespace memmerge
