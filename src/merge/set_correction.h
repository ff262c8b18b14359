#pragma once

#include <filesystem>
#include <optional>
#include <vector>

#include "align/alignment.h"
#include "base/result.h"
#include "memfile/recording_header.h"
#include "merge/merge_settings.h"

namespace memmerge {

/// Each slave's delay and drift of a set, in the order of the slave directories, and
/// what its reference channels said where they were measured.
struct SetCorrections {
  std::vector<std::optional<TimeCorrection>> corrections;
  std::vector<std::optional<MeasuredAlignment>> alignments;
};

/// The corrections the chain ((M + S1) + S2) + ... applies to its steps, each slave's
/// from SlaveCorrectionOf: given, or measured from the master's reference channel and
/// the slave's. The master's channel is the set's master's own: every merged file of the
/// chain keeps the master's columns first, so the chain's step for slave k measures the
/// same channel, negated where the master's channels are inverted (the first step
/// measures the master as recorded). Fails, naming the file and the reason, at the first
/// slave whose reference cannot be found or measured, or is too weak to trust.
Result<SetCorrections> SetSlaveCorrections(const MergeSettings& settings, const std::filesystem::path& master_path,
                                           const std::vector<std::filesystem::path>& slave_paths,
                                           const RecordingHeader& master_header,
                                           const std::vector<RecordingHeader>& slave_headers);

}  // namespace memmerge
