/*
 * Gives each header value as its panel text reads back, by passing it through AsShown. The total
 * samples go through float first, so they keep only single precision.
 */
#include "memfile/shown_values.h"

#include "memfile/number_text.h"

namespace memmerge {

double RecordLengthDivShown(const RecordingHeader& header) { return AsShown(header.RecordLengthDiv); }

double SamplesPerDivShown(const RecordingHeader& header) { return AsShown(header.SamplesPerDiv); }

double PretriggerPercentShown(const RecordingHeader& header) { return AsShown(header.PretriggerPercent); }

double CountsPerDivShown(const RecordingHeader& header) { return AsShown(header.CountsPerDiv); }

double TotalSamplesShown(const RecordingHeader& header) { return AsShown(static_cast<float>(header.TotalSamples)); }

double SamplingRateKHzShown(const RecordingHeader& header) { return AsShown(header.SamplingRateKHz); }

bool SameSamplingRateShown(const RecordingHeader& a, const RecordingHeader& b) {
  // Compares the formatted texts, not the numbers, so rates that differ only below the text's
  // digits count as equal.
  return NumberText(a.SamplingRateKHz) == NumberText(b.SamplingRateKHz);
}

}  // namespace memmerge
