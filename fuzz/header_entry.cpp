// The header and recording-information reader on any bytes.
#include <algorithm>
#include <array>
#include <cmath>

#include "fuzz_entries.h"
#include "fuzz_input.h"
#include "memfile/header_block.h"
#include "memfile/number_text.h"
#include "memfile/side_info.h"
#include "merge/pair_values.h"

namespace memmerge::fuzz {
namespace {

constexpr const char* kName = "fuzz.mem";

// Everything the merge and the panel read back from a usable side.
std::string CheckUsable(const SideInfo& info, const HeaderIdentity& identity) {
  if (info.Model != identity.Model || info.LayoutCode != identity.LayoutCode) return "model differs from the identity";
  if (info.StartDateTime != identity.StartDateTime) return "start time differs from the identity";
  if (info.HeaderBlockCount != *identity.HeaderBlockCount) return "header block count differs from the identity";
  if (info.LayoutCode != 41 && info.LayoutCode != 80) return "layout code " + std::to_string(info.LayoutCode);

  if (info.AnalogChannelCount < 0 || info.AnalogChannelCount > kChannelSlots) {
    return "analog channel count " + std::to_string(info.AnalogChannelCount);
  }
  int previous = 0;
  for (int row = 0; row < kChannelSlots; ++row) {
    const int block = info.AnalogChannelBlock[row];
    if (row < info.AnalogChannelCount) {
      if (block <= previous || block > kChannelSlots) return "channel blocks not ascending within 1..16";
      if (info.ChannelLabel[row].rfind("ch", 0) != 0 || info.ChannelLabel[row] == "ch--") {
        return "row " + std::to_string(row) + " of an active channel is labelled \"" + info.ChannelLabel[row] + "\"";
      }
      if (info.RangeText[row] != info.RangeTextByBlock[block]) return "range row differs from its block's range";
      previous = block;
    } else if (block != 0 || info.ChannelLabel[row] != "ch--" || info.RangeText[row] != "--") {
      return "row " + std::to_string(row) + " without a channel is not blank";
    }
  }

  // Texts the merge parses strictly must parse.
  for (const auto* text : {&info.SamplesPerDiv, &info.CountsPerDiv, &info.TotalSamples, &info.SamplingRateKHz}) {
    if (!StrictNumberParse(*text)) return "value text \"" + *text + "\" does not parse back";
  }
  if (!std::isfinite(info.SamplingRateHz)) return "sampling rate is not finite";
  if (*StrictNumberParse(info.SamplingRateKHz) == 0.0) return "sampling rate text is 0";
  if (info.TimePerDivText.size() != kFieldSize) return "time per division is not the whole field";

  // The pair values must come out as a value or an error, never as a crash.
  (void)PretriggerSamplesOf(info, kName);
  (void)RecordSpanOf(info, kName);
  (void)ShownTimePerDiv(info.TimePerDivText);
  for (const auto& range : info.RangeText) (void)ShownRangeText(range);
  return {};
}

}  // namespace

std::string FuzzHeader(std::span<const std::uint8_t> data) {
  if (data.size() > kMaxInputBytes) return {};
  const SideRead read = ComputeSideInfo(data, kName);

  std::array<std::uint8_t, kIdentityBytes> first_bytes{};
  std::copy_n(data.begin(), std::min(data.size(), first_bytes.size()), first_bytes.begin());
  const HeaderIdentity identity = IdentifyHeader(first_bytes);

  if (read.HeaderBlockCount != identity.HeaderBlockCount) return "header block count differs from the identity";
  if (read.outcome == SideReadOutcome::CannotOpen) return "bytes in memory reported as not openable";
  if ((read.outcome == SideReadOutcome::NotRecognised) == identity.recognised) {
    return "recognition differs from the identity: " + read.message + " / " + identity.reason;
  }
  if (read.outcome != SideReadOutcome::Read) {
    const std::string prefix = std::string(kName) + ": ";
    if (read.message.rfind(prefix, 0) != 0 || read.message.size() == prefix.size()) {
      return "message does not name the file and a reason: \"" + read.message + "\"";
    }
    return {};
  }
  if (!read.message.empty()) return "a usable recording with a message: " + read.message;
  return CheckUsable(read.info, identity);
}

}  // namespace memmerge::fuzz
