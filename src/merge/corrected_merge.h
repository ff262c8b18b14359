#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "base/result.h"
#include "memfile/word_format.h"
#include "merge/corrected_time_map.h"
#include "merge/data_merge.h"
#include "merge/sinc_kernel.h"
#include "merge/slave_window.h"
#include "merge/value_fault.h"

namespace memmerge::detail {

/// Whether the slave is placed by its time (a correction given, or the band-limited
/// interpolation asked for a pair that is not aligned) rather than by the single
/// precision position map.
bool PlacedByTime(const DataMergeInput& input);

/// The slave's columns of a pair placed by its time: master sample k takes the slave at
/// CorrectedTimeMap's position, by the straight line between the two neighbouring slave
/// samples (with the checks of the plain merge's interpolation) or by the windowed sinc
/// (values beyond what the master's word holds, the kernel's overshoot at a clipped
/// signal, are held at its limits). Positions outside the slave's samples 0 .. N_S - 1
/// get the fill word; rows the sinc reaches beyond them repeat the first or the last
/// sample; a position that falls on a slave sample takes that sample. The slave is read
/// through a SlaveWindow, so its faults are met and named as in the plain merge.
class CorrectedMerge {
 public:
  CorrectedMerge(const DataMergeInput& in, std::int64_t slave_rows, std::int64_t first_column, std::int64_t width);

  /// The slave's columns of merged rows k0 .. k0 + count - 1: a read that fails is
  /// returned, the faults are offered to first.
  Status Place(std::int64_t k0, std::int64_t count, StoredWord* merged, FirstFault& first);
  /// The slave rows no position reached, checked once the chunks are done.
  Status Drain(FirstFault& first);
  static constexpr Check kFirstCheck = Check::SlaveValues;

 private:
  struct Outcome {
    WindowStatus window;
    Fault fault;
  };
  template <WordFormat MasterLayout>
  Outcome Linear(std::int64_t k0, std::int64_t count, StoredWord* merged);
  template <WordFormat MasterLayout>
  Outcome Sinc(std::int64_t k0, std::int64_t count, StoredWord* merged);
  // Rows lo .. hi into the window (and its single precision copy for the sinc).
  WindowStatus Need(std::int64_t lo, std::int64_t hi);
  bool InRecord(SlavePosition x) const {
    return x.index >= 0 && (x.index < ns_ - 1 || (x.index == ns_ - 1 && x.fraction == 0.0));
  }

  const DataMergeInput& in_;
  std::int64_t cs_, ns_, first_column_, width_;
  CorrectedTimeMap map_;
  std::optional<SincKernel> kernel_;  // for the sinc alone
  std::int64_t stride_;               // floats a row of the sinc's copy: cs_ rounded up to 4
  std::vector<char> inverted_;
  std::vector<SlavePosition> positions_;  // of the chunk's master samples
  SlaveWindow window_;
  std::vector<float> rows_;  // the window's rows in single precision, stride_ apart
  std::int64_t rows_first_ = 0, rows_end_ = 0;
  std::vector<float> gathered_;  // taps rows for a position near the record's ends
  std::vector<float> weights_;
  std::vector<float> sums_;
  std::vector<std::uint32_t> signs_;  // the sign bit for an inverted channel, else 0
};

}  // namespace memmerge::detail
