/*
 * Computes the time correction each step of a merge chain applies, slave by slave, and stops at
 * the first slave that fails. Each slave gets its own settings from SettingsForSlave and its
 * reference channels from PairReference. A later step whose master reference channel is inverted
 * is measured directly against the negated master signal. Every other step goes through
 * PairCorrection. Corrections and alignments are pushed together, so index k of both vectors
 * belongs to slave k.
 */
#include "merge/set_correction.h"

#include "align/reference_signal.h"
#include "merge/merge_run.h"

namespace memmerge {
namespace {

// The chain's later steps read the master's columns from the merged file before them,
// where an inverted channel is already negated.
Result<MeasuredAlignment> MeasureAgainstInvertedMaster(const std::filesystem::path& master_path,
                                                       const std::filesystem::path& slave_path,
                                                       ReferenceChannels reference) {
  auto master = ReadReferenceSignal(master_path, reference.master);
  if (!master) return master.error();
  // Negated in place to match the master columns that the earlier merged file of the chain
  // carries.
  for (float& value : master->values) value = -value;
  const auto slave = ReadReferenceSignal(slave_path, reference.slave);
  if (!slave) return slave.error();
  return MeasureAlignment(*master, *slave);
}

}  // namespace

Result<SetCorrections> SetSlaveCorrections(const MergeSettings& settings, const std::filesystem::path& master_path,
                                           const std::vector<std::filesystem::path>& slave_paths,
                                           const RecordingHeader& master_header,
                                           const std::vector<RecordingHeader>& slave_headers) {
  SetCorrections set;
  for (std::size_t k = 0; k < slave_paths.size(); ++k) {
    const MergeSettings one = SettingsForSlave(settings, k);
    std::optional<MeasuredAlignment> alignment;
    const auto reference = PairReference(one, master_path, slave_paths[k], master_header, slave_headers[k]);
    if (!reference) return reference.error();
    // The first step reads the master as recorded, so k == 0 never negates. An empty *reference
    // means there is no reference channel to measure, which also leaves PairCorrection to decide.
    const bool inverted_master =
        k > 0 && *reference && settings.inverted[kMasterSide].test(static_cast<std::size_t>((*reference)->master));
    if (inverted_master) {
      const auto measured = MeasureAgainstInvertedMaster(master_path, slave_paths[k], **reference);
      if (!measured) return measured.error();
      set.corrections.emplace_back(measured->correction);
      set.alignments.emplace_back(*measured);
      continue;
    }
    const auto correction =
        PairCorrection(one, master_path, slave_paths[k], master_header, slave_headers[k], alignment);
    if (!correction) return correction.error();
    set.corrections.push_back(*correction);
    set.alignments.push_back(alignment);
  }
  return set;
}

}  // namespace memmerge
