#pragma once

#include <filesystem>

#include "align/reference_signal.h"
#include "base/result.h"

namespace memmerge {

/// Where the slave's samples were taken on the master's clock: slave sample j at
/// t = delay_seconds + (j - P_S) / (R_S (1 + drift_ppm * 1e-6)), master sample k at
/// t = (k - P_M) / R_M. The delay is positive when the slave's trigger point came later
/// than the master's; a positive drift means the slave's clock runs fast.
struct TimeCorrection {
  double delay_seconds = 0;
  double drift_ppm = 0;
};

/// The channels that carry the signal wired to both recorders, each by position among
/// its side's active analog channels, 0-based.
struct ReferenceChannels {
  int master = 0;
  int slave = 0;
};

/// What the shared signal says of the slave's placement, and how far to trust it.
struct MeasuredAlignment {
  TimeCorrection correction;
  double delay_master_samples = 0;
  /// The normalised peak of the cross-correlation, 0 to 1.
  double correlation = 0;
  /// The largest delay left over the record's segments after the correction, in master
  /// samples.
  double residual_master_samples = 0;
};

/// Below this the reference is too weak to trust and no figures are given.
inline constexpr double kWeakestTrustedCorrelation = 0.3;

/// Measures the slave's delay and drift from the reference channels of a pair of
/// recordings. Fails naming the file for a recording that cannot be used, and when the
/// reference is too weak to trust.
Result<MeasuredAlignment> MeasureAlignment(const std::filesystem::path& master, const std::filesystem::path& slave,
                                           ReferenceChannels reference);

/// The same on reference channels already read: the master's and the slave's.
Result<MeasuredAlignment> MeasureAlignment(const ReferenceSignal& master, const ReferenceSignal& slave);

}  // namespace memmerge
