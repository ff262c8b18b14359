/*
 * Resolves the per-slave settings of a run with several slave directories. Slave 0 reads the first
 * slave's fields, and slave k reads entry k-1 of the later_slaves vectors. SettingsForSlave copies
 * the chosen values into the first slave's fields, so a merge of the master with one slave reads
 * only those fields.
 */
#include "merge/merge_settings.h"

#include "memfile/number_text.h"

namespace memmerge {

double ToleranceFromText(std::string_view text) { return LenientNumberParse(text); }

ChannelSet SlaveInverted(const MergeSettings& settings, std::size_t k) {
  if (k == 0) return settings.inverted[kSlaveSide];
  // An index past the list gives an empty set, so no slave channel is inverted.
  return k - 1 < settings.later_slaves_inverted.size() ? settings.later_slaves_inverted[k - 1] : ChannelSet{};
}

SlaveCorrection SlaveCorrectionOf(const MergeSettings& settings, std::size_t k) {
  if (k == 0) return {settings.correction, settings.align_on, settings.align_on_labels};
  return k - 1 < settings.later_slaves_corrections.size() ? settings.later_slaves_corrections[k - 1]
                                                          : SlaveCorrection{};
}

MergeSettings SettingsForSlave(const MergeSettings& settings, std::size_t k) {
  MergeSettings one = settings;
  one.inverted[kSlaveSide] = SlaveInverted(settings, k);
  const SlaveCorrection correction = SlaveCorrectionOf(settings, k);
  one.correction = correction.correction;
  one.align_on = correction.align_on;
  one.align_on_labels = correction.align_on_labels;
  // The copy keeps no other slave's entries, so it describes a run with this slave alone.
  one.later_slaves_inverted.clear();
  one.later_slaves_corrections.clear();
  return one;
}

}  // namespace memmerge
