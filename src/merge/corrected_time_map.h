#pragma once

#include <cstdint>

#include "align/alignment.h"

namespace memmerge {

/// A place on the slave's sample axis: sample index plus fraction, 0 <= fraction < 1.
struct SlavePosition {
  std::int64_t index = 0;
  double fraction = 0;
};

/// Where each master sample lies on the slave's sample axis when the slave is placed by
/// its time: master sample k at t_k = (k - P_M) / R_M, slave position
/// j(k) = P_S + (t_k - delay) R_S (1 + drift). Each position is computed from k alone,
/// in twice double precision, so that nothing accumulates along the record: the error
/// stays far below a millionth of a sample up to 2^31 samples and more. A position within
/// a billionth of a sample of a slave sample is taken as on it.
class CorrectedTimeMap {
 public:
  CorrectedTimeMap(double slave_rate_hz, double master_rate_hz, std::int32_t slave_pretrigger,
                   std::int32_t master_pretrigger, TimeCorrection correction);

  /// j(k). A position too far out to count in 64 bits comes back far out, fraction 0.
  SlavePosition operator[](std::int64_t k) const;

  /// Slave samples per master sample: R_S (1 + drift) / R_M.
  double ratio() const { return ratio_hi_; }

 private:
  // Each value as the sum of two doubles, the second far below the first.
  double ratio_hi_ = 0, ratio_lo_ = 0;    // R_S (1 + drift) / R_M
  double origin_hi_ = 0, origin_lo_ = 0;  // P_S - delay R_S (1 + drift): j at the master's trigger
  std::int32_t master_pretrigger_;
};

}  // namespace memmerge
