#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "align/fft.h"

namespace memmerge::align_detail {

/// The correlation of a block of the master with the slave placed on the master's
/// samples, over lags -max_lag..max_lag: products[m + max_lag] is the sum over the
/// block of master[n] x slave[n + m], each side less its mean over the block.
struct LagCorrelation {
  std::int64_t max_lag = 0;
  std::vector<double> products;
  std::vector<double> slave_energy;  // the slave's sum of squares about its mean under the block, per lag
  double master_energy = 0;

  /// products at lag m over the root of both energies: -1 to 1, 0 where either side is
  /// flat.
  double Normalised(std::int64_t lag) const;
};

/// master holds the block (L values), slave L + 2 max_lag values: slave[i] lies on
/// master sample i - max_lag of the block. A slave value that is NaN lies outside its
/// record and counts as nothing. fft must be at least FftSizeFor(L + 2 max_lag) long.
LagCorrelation CorrelateByFft(std::span<const float> master, std::span<const float> slave, std::int64_t max_lag,
                              const Fft& fft);

/// The same summed directly: for a few lags, cheaper than the transform.
LagCorrelation CorrelateDirectly(std::span<const float> master, std::span<const float> slave, std::int64_t max_lag);

/// The lag of the highest normalised correlation. A periodic reference peaks once a
/// period; of the lobes that reach within 10 % of the highest, the top of the one
/// nearest lag 0 (the trigger alignment) is taken, since a trigger chain delays by a few
/// samples, not by periods.
std::int64_t PeakLag(const LagCorrelation& correlation);

}  // namespace memmerge::align_detail
