#include "align/lag_correlation.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <complex>
#include <cstdlib>

namespace memmerge::align_detail {
namespace {

// The block less its mean, and the slave less the mean of what lies inside its record
// (outside: 0, so that it adds nothing).
struct Centred {
  std::vector<double> master;
  std::vector<double> slave;
};

Centred Centre(std::span<const float> master, std::span<const float> slave) {
  Centred c{std::vector<double>(master.size()), std::vector<double>(slave.size())};
  double sum = 0;
  for (float v : master) sum += v;
  const double master_mean = master.empty() ? 0.0 : sum / static_cast<double>(master.size());
  for (std::size_t n = 0; n < master.size(); ++n) c.master[n] = master[n] - master_mean;
  sum = 0;
  std::size_t inside = 0;
  for (float v : slave) {
    if (std::isnan(v)) continue;
    sum += v;
    ++inside;
  }
  const double slave_mean = inside == 0 ? 0.0 : sum / static_cast<double>(inside);
  for (std::size_t n = 0; n < slave.size(); ++n) c.slave[n] = std::isnan(slave[n]) ? 0.0 : slave[n] - slave_mean;
  return c;
}

LagCorrelation Energies(const Centred& c, std::int64_t max_lag) {
  LagCorrelation result;
  result.max_lag = max_lag;
  for (double v : c.master) result.master_energy += v * v;
  const auto block = static_cast<std::int64_t>(c.master.size());
  const std::int64_t lags = 2 * max_lag + 1;
  result.slave_energy.resize(static_cast<std::size_t>(lags));
  // Running sums over a window of the block's length, sliding one lag at a time; the
  // energy about the window's own mean, as the block's is, so that a signal whose level
  // changes (a step) is not scored higher where more of its change lies under the block.
  double sum = 0;
  double squares = 0;
  for (std::int64_t n = 0; n < block; ++n) {
    sum += c.slave[static_cast<std::size_t>(n)];
    squares += c.slave[static_cast<std::size_t>(n)] * c.slave[static_cast<std::size_t>(n)];
  }
  for (std::int64_t p = 0; p < lags; ++p) {
    const double energy = block > 0 ? squares - sum * sum / static_cast<double>(block) : 0.0;
    result.slave_energy[static_cast<std::size_t>(p)] = std::max(energy, 0.0);
    if (p + 1 < lags) {
      const double leaving = c.slave[static_cast<std::size_t>(p)];
      const double entering = c.slave[static_cast<std::size_t>(p + block)];
      sum += entering - leaving;
      squares += entering * entering - leaving * leaving;
    }
  }
  return result;
}

}  // namespace

double LagCorrelation::Normalised(std::int64_t lag) const {
  const auto p = static_cast<std::size_t>(lag + max_lag);
  const double scale = std::sqrt(master_energy * slave_energy[p]);
  // Below this the side is flat to rounding: no signal to correlate.
  if (!(scale > 1e-9 * (master_energy + slave_energy[p])) || scale == 0) return 0;
  return products[p] / scale;
}

LagCorrelation CorrelateByFft(std::span<const float> master, std::span<const float> slave, std::int64_t max_lag,
                              const Fft& fft) {
  const std::size_t size = fft.size();
  assert(slave.size() == master.size() + static_cast<std::size_t>(2 * max_lag) && slave.size() <= size);
  const Centred c = Centre(master, slave);
  LagCorrelation result = Energies(c, max_lag);

  // Both real sides in one complex transform: the master as the real part, the slave as
  // the imaginary part, parted again by the transform's symmetry.
  std::vector<std::complex<double>> z(size);
  for (std::size_t n = 0; n < c.master.size(); ++n) z[n].real(c.master[n]);
  for (std::size_t n = 0; n < c.slave.size(); ++n) z[n].imag(c.slave[n]);
  fft.Forward(z);
  std::vector<std::complex<double>> cross(size);
  for (std::size_t k = 0; k < size; ++k) {
    const std::complex<double> a = z[k];
    const std::complex<double> b = std::conj(z[(size - k) % size]);
    const std::complex<double> x = 0.5 * (a + b);
    const std::complex<double> y = std::complex<double>(0, -0.5) * (a - b);
    cross[k] = std::conj(x) * y;
  }
  fft.Inverse(cross);
  // Lag p - max_lag needs slave indexes up to L - 1 + 2 max_lag, all below the size:
  // the circular correlation equals the plain one there.
  result.products.resize(static_cast<std::size_t>(2 * max_lag + 1));
  for (std::size_t p = 0; p < result.products.size(); ++p) result.products[p] = cross[p].real();
  return result;
}

LagCorrelation CorrelateDirectly(std::span<const float> master, std::span<const float> slave, std::int64_t max_lag) {
  assert(slave.size() == master.size() + static_cast<std::size_t>(2 * max_lag));
  const Centred c = Centre(master, slave);
  LagCorrelation result = Energies(c, max_lag);
  result.products.assign(static_cast<std::size_t>(2 * max_lag + 1), 0.0);
  for (std::size_t p = 0; p < result.products.size(); ++p) {
    double sum = 0;
    const double* y = c.slave.data() + p;
    for (std::size_t n = 0; n < c.master.size(); ++n) sum += c.master[n] * y[n];
    result.products[p] = sum;
  }
  return result;
}

std::int64_t PeakLag(const LagCorrelation& correlation) {
  const std::int64_t w = correlation.max_lag;
  double highest = -2;
  for (std::int64_t m = -w; m <= w; ++m) highest = std::max(highest, correlation.Normalised(m));
  // Each run of lags within 10 % of the highest is one lobe (a broad peak such as a
  // step's is one run, however noisy its top); the top of each lobe is its candidate.
  const double level = highest > 0 ? 0.9 * highest : highest;
  std::int64_t best = 0;
  bool found = false;
  for (std::int64_t m = -w; m <= w;) {
    if (correlation.Normalised(m) < level) {
      ++m;
      continue;
    }
    std::int64_t top = m;
    for (; m <= w && correlation.Normalised(m) >= level; ++m) {
      if (correlation.Normalised(m) > correlation.Normalised(top)) top = m;
    }
    if (!found || std::llabs(top) < std::llabs(best)) best = top;
    found = true;
  }
  return best;
}

}  // namespace memmerge::align_detail
