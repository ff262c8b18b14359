#include "merge/merge_settings.h"

#include "memfile/number_text.h"

namespace memmerge {

double ToleranceFromText(std::string_view text) { return LenientNumberParse(text); }

ChannelSet SlaveInverted(const MergeSettings& settings, std::size_t k) {
  if (k == 0) return settings.inverted[kSlaveSide];
  return k - 1 < settings.later_slaves_inverted.size() ? settings.later_slaves_inverted[k - 1] : ChannelSet{};
}

}  // namespace memmerge
