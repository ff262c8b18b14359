#include "align/segment_delays.h"

#include <algorithm>
#include <cmath>
#include <span>

#include "align/band_limited.h"
#include "align/lag_correlation.h"

namespace memmerge::align_detail {
namespace {

constexpr std::int64_t kMostSegments = 16;
constexpr std::int64_t kShortestSegment = 512;
// The sinc's zero crossings either side for the slave's samples: few for whole lags,
// enough for a fraction of a sample once the lag is known.
constexpr int kCoarseZeros = 4;
constexpr int kFineZeros = 16;
// Lags tried around the correction: its error is below a sample or two, and the
// correlation's interpolation reaches 16 lags either side of the peak.
constexpr std::int64_t kFineSearch = 4;
constexpr std::int64_t kFineLags = kFineSearch + 20;

struct Segment {
  std::int64_t first;
  std::int64_t size;
};

std::vector<Segment> Segments(MasterSpan span) {
  const std::int64_t count = std::clamp<std::int64_t>(span.size() / kShortestSegment, 1, kMostSegments);
  std::vector<Segment> segments;
  for (std::int64_t i = 0; i < count; ++i) {
    const std::int64_t first = span.first + span.size() * i / count;
    const std::int64_t end = span.first + span.size() * (i + 1) / count;
    segments.push_back({first, end - first});
  }
  return segments;
}

// The slave resampled onto master samples first - margin .. first + size + margin - 1.
std::vector<float> SlaveBlock(const ReferenceSignal& slave, const SlaveGrid& grid, const Segment& segment,
                              std::int64_t margin, const InterpolationKernel& kernel) {
  std::vector<float> block(static_cast<std::size_t>(segment.size + 2 * margin));
  Resample(slave.values, grid.At(segment.first - margin), grid.step, kernel, block);
  return block;
}

std::span<const float> MasterBlock(const ReferenceSignal& master, const Segment& segment) {
  return std::span<const float>(master.values)
      .subspan(static_cast<std::size_t>(segment.first), static_cast<std::size_t>(segment.size));
}

double MiddleOf(const ReferenceSignal& master, const Segment& segment) {
  return static_cast<double>(segment.first) + 0.5 * static_cast<double>(segment.size - 1) -
         static_cast<double>(master.pretrigger);
}

// Where the slave runs faster than the master its content above the master's Nyquist
// frequency has no counterpart in the master: the kernel cuts there.
double CutoffOf(const SlaveGrid& grid) { return std::min(1.0, 1.0 / grid.step); }

}  // namespace

SlaveGrid SlaveGridOf(const ReferenceSignal& master, const ReferenceSignal& slave, const TimeCorrection& correction) {
  // j(k) = P_S + ((k - P_M) / R_M - delay) R_S (1 + drift)
  const double slave_rate = slave.rate_hz * (1 + correction.drift_ppm * 1e-6);
  const double step = slave_rate / master.rate_hz;
  const double base = static_cast<double>(slave.pretrigger) - static_cast<double>(master.pretrigger) * step -
                      correction.delay_seconds * slave_rate;
  return {base, step};
}

MasterSpan SharedSpan(std::int64_t master_samples, std::int64_t slave_samples, const SlaveGrid& grid) {
  // k from base + k step >= 0 to base + k step <= slave_samples - 1.
  const double low = -grid.base / grid.step;
  const double high = (static_cast<double>(slave_samples - 1) - grid.base) / grid.step;
  const auto first = static_cast<std::int64_t>(std::clamp(std::ceil(low), 0.0, static_cast<double>(master_samples)));
  const auto end =
      static_cast<std::int64_t>(std::clamp(std::floor(high) + 1, 0.0, static_cast<double>(master_samples)));
  return {first, std::max(first, end)};
}

double SegmentDelay::Correlation() const {
  const double scale = std::sqrt(master_energy * slave_energy);
  return scale > 0 ? product / scale : 0.0;
}

std::vector<SegmentDelay> WholeLagDelays(const ReferenceSignal& master, const ReferenceSignal& slave,
                                         const SlaveGrid& grid, MasterSpan span, std::int64_t max_lag) {
  const std::vector<Segment> segments = Segments(span);
  std::int64_t longest = 0;
  for (const Segment& s : segments) longest = std::max(longest, s.size);
  const Fft fft(FftSizeFor(static_cast<std::size_t>(longest + 2 * max_lag)));
  const InterpolationKernel kernel(CutoffOf(grid), kCoarseZeros);
  std::vector<SegmentDelay> delays;
  for (const Segment& segment : segments) {
    const std::vector<float> block = SlaveBlock(slave, grid, segment, max_lag, kernel);
    const LagCorrelation correlation = CorrelateByFft(MasterBlock(master, segment), block, max_lag, fft);
    const std::int64_t lag = PeakLag(correlation);
    const auto p = static_cast<std::size_t>(lag + max_lag);
    delays.push_back({MiddleOf(master, segment), static_cast<double>(lag), correlation.products[p],
                      correlation.master_energy, correlation.slave_energy[p]});
  }
  return delays;
}

std::vector<SegmentDelay> FineDelays(const ReferenceSignal& master, const ReferenceSignal& slave, const SlaveGrid& grid,
                                     MasterSpan span) {
  const InterpolationKernel kernel(CutoffOf(grid), kFineZeros);
  std::vector<SegmentDelay> delays;
  for (const Segment& segment : Segments(span)) {
    const std::vector<float> block = SlaveBlock(slave, grid, segment, kFineLags, kernel);
    const LagCorrelation correlation = CorrelateDirectly(MasterBlock(master, segment), block, kFineLags);
    std::int64_t best = 0;
    for (std::int64_t m = -kFineSearch; m <= kFineSearch; ++m) {
      if (correlation.Normalised(m) > correlation.Normalised(best)) best = m;
    }
    const auto p = static_cast<std::size_t>(best + kFineLags);
    // Refined on the normalised correlation: a step's raw correlation is a triangle
    // leaning to the side where more of the block lies, its normalised one is level.
    std::vector<double> normalised(correlation.products.size());
    for (std::int64_t m = -kFineLags; m <= kFineLags; ++m) {
      normalised[static_cast<std::size_t>(m + kFineLags)] = correlation.Normalised(m);
    }
    const RefinedPeak peak = RefinePeak(normalised, p);
    delays.push_back({MiddleOf(master, segment), peak.position - static_cast<double>(kFineLags),
                      BandLimitedValue(correlation.products, peak.position), correlation.master_energy,
                      correlation.slave_energy[p]});
  }
  return delays;
}

}  // namespace memmerge::align_detail
