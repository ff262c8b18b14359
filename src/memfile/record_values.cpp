/*
 * Turns shown header values into 32-bit sample counts, rounding half to even. When the result does
 * not fit, each function reports a ValueLimit error that carries the unrounded product in its
 * message.
 */
#include "memfile/record_values.h"

#include "memfile/number_text.h"
#include "memfile/rounding.h"
#include "memfile/shown_values.h"

namespace memmerge {

Result<std::int32_t> PretriggerSamplesOf(const RecordingHeader& header, const std::string& name) {
  // Example: 25 divisions x 100 samples per division x 10 percent x 0.01 gives 250 samples.
  const double product =
      RecordLengthDivShown(header) * SamplesPerDivShown(header) * PretriggerPercentShown(header) * 0.01;
  const auto samples = RoundHalfEvenTo<std::int32_t>(product);
  if (!samples) {
    return MakeError(ErrorKind::ValueLimit, Msg(MessageId::PretriggerTooLarge, name, NumberText(product)));
  }
  return *samples;
}

Result<std::int32_t> RecordSpanOf(const RecordingHeader& header, const std::string& name) {
  const double product = SamplesPerDivShown(header) * RecordLengthDivShown(header);
  const auto span = RoundHalfEvenTo<std::int32_t>(product);
  if (!span) return MakeError(ErrorKind::ValueLimit, Msg(MessageId::RecordSpanTooLarge, name, NumberText(product)));
  return *span;
}

}  // namespace memmerge
