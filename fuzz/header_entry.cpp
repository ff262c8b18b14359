// The header and recording-information reader on any bytes.
#include <algorithm>
#include <array>
#include <cmath>

#include "fuzz_entries.h"
#include "fuzz_input.h"
#include "memfile/header_block.h"
#include "memfile/number_text.h"
#include "memfile/record_values.h"
#include "memfile/recording_header.h"
#include "ui/panel_texts.h"

namespace memmerge::fuzz {
namespace {

// The name passed to both the parser and the identifier; every failure message must begin with it
// followed by ": ", which FuzzHeader checks.
constexpr const char* kName = "fuzz.mem";

// Everything the merge and the panel read of a usable recording.
std::string CheckUsable(const RecordingHeader& header, const RecordingIdentity& identity) {
  // Returns an empty string when every check holds, or else the text of the first check that
  // failed. The full parse must agree with the identity on model, format, start time and header
  // block count.
  if (header.Model != identity.Model || header.Format != identity.Format) return "model differs from the identity";
  if (header.StartDateTime != identity.StartDateTime) return "start time differs from the identity";
  if (header.HeaderBlockCount != identity.HeaderBlockCount) return "header block count differs from the identity";
  if (header.LayoutCode() != 41 && header.LayoutCode() != 80)
    return "layout code " + std::to_string(header.LayoutCode());

  if (header.AnalogChannelCount() > kChannelSlots) {
    return "analog channel count " + std::to_string(header.AnalogChannelCount());
  }
  // Starting at 0 makes the first block at least 1, and each later block must be strictly higher:
  // blocks 1, 3, 6 pass, while 1, 1 or 3, 2 fail.
  int previous = 0;
  for (const AnalogChannel& channel : header.Channels) {
    if (channel.Block <= previous || channel.Block > kChannelSlots) return "channel blocks not ascending within 1..16";
    if (channel.RangeText.size() != 10) return "range text is not the whole field";
    previous = channel.Block;
  }
  // With two channels, rows 0 and 1 must carry a "ch" label other than "ch--", and rows 2 to 15
  // must read "ch--" with range "--".
  const ui::PanelTexts texts = ui::PanelTextsOf(header);
  for (int row = 0; row < kChannelSlots; ++row) {
    const bool active = row < header.AnalogChannelCount();
    if (active && (texts.ChannelLabel[row].rfind("ch", 0) != 0 || texts.ChannelLabel[row] == "ch--")) {
      return "row " + std::to_string(row) + " of an active channel is labelled \"" + texts.ChannelLabel[row] + "\"";
    }
    if (!active && (texts.ChannelLabel[row] != "ch--" || texts.RangeText[row] != "--")) {
      return "row " + std::to_string(row) + " without a channel is not blank";
    }
  }

  // Panel texts that stand for numbers must read back as numbers.
  for (const auto* text : {&texts.SamplesPerDiv, &texts.CountsPerDiv, &texts.TotalSamples, &texts.SamplingRateKHz,
                           &texts.RecordLengthDiv, &texts.PretriggerPercent, &texts.RecordTimeMs}) {
    if (!StrictNumberParse(*text)) return "value text \"" + *text + "\" does not parse back";
  }
  if (!std::isfinite(header.SamplingRateHz)) return "sampling rate is not finite";
  // The loop above has already returned if this text fails to parse, so the dereference here
  // always finds a value.
  if (*StrictNumberParse(texts.SamplingRateKHz) == 0.0) return "sampling rate text is 0";
  if (header.TimePerDivText.size() != kFieldSize) return "time per division is not the whole field";

  // The pair values must come out as a value or an error, never as a crash.
  (void)PretriggerSamplesOf(header, kName);
  (void)RecordSpanOf(header, kName);
  return {};
}

}  // namespace

std::string FuzzHeader(std::span<const std::uint8_t> data) {
  // Oversized inputs pass without any check.
  if (data.size() > kMaxInputBytes) return {};
  const auto read = ParseRecordingHeader(data, kName);

  // The array starts zeroed and takes at most its own size from the input, so a short input
  // reaches the identifier padded with zeros.
  std::array<std::uint8_t, kIdentityBytes> first_bytes{};
  std::copy_n(data.begin(), std::min(data.size(), first_bytes.size()), first_bytes.begin());
  const auto identity = IdentifyHeader(first_bytes, kName);

  // The parser says NotRecognised exactly when the identifier fails. Equality between the two
  // flags therefore means they disagree.
  const bool not_recognised = !read && read.error().kind == ErrorKind::NotRecognised;
  if (not_recognised == identity.has_value()) {
    return "recognition differs from the identity: " + (read ? std::string("usable") : EnglishText(read.error())) +
           " / " + (identity ? std::string("recognised") : EnglishText(identity.error()));
  }
  if (!read) {
    // The bytes are already in memory, so only these two error kinds are accepted. Any other kind
    // is reported as a finding.
    if (read.error().kind != ErrorKind::NotRecognised && read.error().kind != ErrorKind::Unusable) {
      return std::string("bytes in memory failed as ") + ErrorKindName(read.error().kind);
    }
    const std::string prefix = std::string(kName) + ": ";
    // Both the English and the Japanese message must start with "fuzz.mem: " and carry more text
    // after it.
    for (const std::string& message : {EnglishText(read.error()), JapaneseText(read.error())}) {
      if (message.rfind(prefix, 0) != 0 || message.size() == prefix.size()) {
        return "message does not name the file and a reason: \"" + message + "\"";
      }
    }
    return {};
  }
  // The parse succeeded here, so not_recognised is false and the check above guarantees that
  // identity holds a value.
  return CheckUsable(*read, *identity);
}

}  // namespace memmerge::fuzz
