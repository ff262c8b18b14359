#pragma once

#include <cstdint>
#include <vector>

#include "align/alignment.h"
#include "align/reference_signal.h"

namespace memmerge::align_detail {

/// Where each master sample falls among the slave's samples under a correction: master
/// sample k at slave position base + k x step, the time model solved for the slave's
/// index in double precision.
struct SlaveGrid {
  double base = 0;
  double step = 1;
  double At(std::int64_t k) const { return base + static_cast<double>(k) * step; }
};
SlaveGrid SlaveGridOf(const ReferenceSignal& master, const ReferenceSignal& slave, const TimeCorrection& correction);

/// Master samples first .. end - 1.
struct MasterSpan {
  std::int64_t first = 0;
  std::int64_t end = 0;
  std::int64_t size() const { return end - first; }
};

/// The master samples whose slave position lies within the slave's record.
MasterSpan SharedSpan(std::int64_t master_samples, std::int64_t slave_samples, const SlaveGrid& grid);

/// The lag of the slave's copy of one segment of the master: the master's block matches
/// the slave placed by the grid lag master samples later.
struct SegmentDelay {
  double u = 0;    // the segment's middle less the master's pre-trigger samples
  double lag = 0;  // master samples
  double product = 0;
  double master_energy = 0;
  double slave_energy = 0;
  double Correlation() const;
};

/// Splits span into segments (up to 16, none shorter than 512 samples unless span is)
/// and finds each one's lag to the whole sample among -max_lag..max_lag.
std::vector<SegmentDelay> WholeLagDelays(const ReferenceSignal& master, const ReferenceSignal& slave,
                                         const SlaveGrid& grid, MasterSpan span, std::int64_t max_lag);

/// The same split with the grid of a correction already near: each segment's lag near 0
/// to a fraction of a sample, on band-limited interpolations of the slave and of the
/// correlation.
std::vector<SegmentDelay> FineDelays(const ReferenceSignal& master, const ReferenceSignal& slave, const SlaveGrid& grid,
                                     MasterSpan span);

}  // namespace memmerge::align_detail
