/*
 * Derives a recording side's sample counts from its panel settings, and the scale that maps slave
 * values onto the master's. Samples per division must parse strictly, and a failure names the
 * side. Record length and pre-trigger percent go through the lenient parse. Each product is
 * rounded half to even into 32 bits, and a product outside that range fails as a value-limit
 * error.
 */
#include "merge/pair_values.h"

#include "memfile/number_text.h"
#include "memfile/rounding.h"

namespace memmerge {
namespace {

// Shared by both counts, so a samples-per-division that is not a number fails the same way, with
// side_name leading the message.
Result<double> SamplesPerDivOf(const SideInfo& info, const std::string& side_name) {
  const auto value = StrictNumberParse(info.SamplesPerDiv);
  if (!value) {
    return MakeError(ErrorKind::Unusable,
                     side_name + ": samples per division \"" + info.SamplesPerDiv + "\" is not a number");
  }
  return *value;
}

}  // namespace

float SampleScaleFactorFor(std::int16_t master_layout, std::int16_t slave_layout) {
  // Only these two ordered layout pairs rescale; every other pair, including two equal layouts,
  // keeps 1.
  if (master_layout == 80 && slave_layout == 41) return 4.0f;
  if (master_layout == 41 && slave_layout == 80) return 1.0f / 4.0f;
  return 1.0f;
}

Result<std::int32_t> PretriggerSamplesOf(const SideInfo& info, const std::string& side_name) {
  const auto samples_per_div = SamplesPerDivOf(info, side_name);
  if (!samples_per_div) return samples_per_div.error();
  // For example, 10 divisions x 100 samples x 20 percent x 0.01 gives 200; a product of 2.5 would
  // round to 2.
  const double product = LenientNumberParse(info.RecordLengthDiv) * *samples_per_div *
                         LenientNumberParse(info.PretriggerPercent) * 0.01;
  const auto samples = RoundHalfEvenTo<std::int32_t>(product);
  if (!samples) {
    return MakeError(ErrorKind::ValueLimit, side_name + ": pre-trigger of " + NumberText(product) +
                                                " samples does not fit 32 bits");
  }
  return *samples;
}

Result<std::int32_t> RecordSpanOf(const SideInfo& info, const std::string& side_name) {
  const auto samples_per_div = SamplesPerDivOf(info, side_name);
  if (!samples_per_div) return samples_per_div.error();
  // For example, 100 samples x 10 divisions gives 1000.
  const double product = *samples_per_div * LenientNumberParse(info.RecordLengthDiv);
  const auto span = RoundHalfEvenTo<std::int32_t>(product);
  if (!span) {
    return MakeError(ErrorKind::ValueLimit,
                     side_name + ": record of " + NumberText(product) + " samples does not fit 32 bits");
  }
  return *span;
}

}  // namespace memmerge
