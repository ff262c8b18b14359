#include "align/alignment.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "align/line_fit.h"
#include "align/segment_delays.h"

namespace memmerge {
namespace {

using align_detail::FineDelays;
using align_detail::FitLine;
using align_detail::Line;
using align_detail::SegmentDelay;
using align_detail::SharedSpan;
using align_detail::SlaveGridOf;
using align_detail::WholeLagDelays;

// Fewer shared samples than this hold too little of any signal to place the slave.
constexpr std::int64_t kFewestSharedSamples = 1024;
// The search reaches at least this far either side of the trigger alignment, and at
// least 1 % of the master's record.
constexpr std::int64_t kShortestSearch = 1000;
// A segment's whole lag this far (in master samples) off the line through the others is
// taken as a wrong peak (a periodic reference's neighbour) and left out.
constexpr double kFarthestWholeLag = 2.0;

std::string Figure(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", value);
  return text;
}

Error TooWeak(const ReferenceSignal& master, const ReferenceSignal& slave, double correlation) {
  return MakeError(ErrorKind::Invalid, Msg(MessageId::ReferenceTooWeak, master.name, slave.name,
                                           Figure(std::max(0.0, correlation)), Figure(kWeakestTrustedCorrelation)));
}

// The correlation of the segments taken together.
double JointCorrelation(const std::vector<SegmentDelay>& delays) {
  double product = 0;
  double master_energy = 0;
  double slave_energy = 0;
  for (const SegmentDelay& d : delays) {
    product += d.product;
    master_energy += d.master_energy;
    slave_energy += d.slave_energy;
  }
  const double scale = std::sqrt(master_energy * slave_energy);
  return scale > 0 ? std::clamp(product / scale, 0.0, 1.0) : 0.0;
}

std::vector<SegmentDelay> AtLeast(const std::vector<SegmentDelay>& delays, double correlation) {
  std::vector<SegmentDelay> kept;
  for (const SegmentDelay& d : delays) {
    if (d.Correlation() >= correlation) kept.push_back(d);
  }
  return kept;
}

Line LineThrough(const std::vector<SegmentDelay>& delays) {
  std::vector<double> u, lag;
  for (const SegmentDelay& d : delays) {
    u.push_back(d.u);
    lag.push_back(d.lag);
  }
  return FitLine(u, lag);
}

// Leaves out, one at a time, the segment farthest off the line through the rest while it
// lies more than kFarthestWholeLag off.
Line RobustLineThrough(std::vector<SegmentDelay> delays) {
  Line line = LineThrough(delays);
  while (delays.size() > 2) {
    const auto off = [&](const SegmentDelay& d) { return std::abs(d.lag - line.At(d.u)); };
    const auto worst =
        std::max_element(delays.begin(), delays.end(), [&](const auto& a, const auto& b) { return off(a) < off(b); });
    if (off(*worst) <= kFarthestWholeLag) break;
    delays.erase(worst);
    line = LineThrough(delays);
  }
  return line;
}

// Whether the segments' lags show a drift: three segments or more, and a line through
// them whose slope (the drift left by the rough correction plus that correction's own)
// stands out of the scatter by two standard errors. Otherwise a drift fitted to the
// scatter would only tilt the delay at the trigger point.
bool DriftShows(const std::vector<SegmentDelay>& delays, const Line& line, double rough_drift) {
  if (delays.size() < 3) return false;
  double mean_u = 0;
  for (const SegmentDelay& d : delays) mean_u += d.u / static_cast<double>(delays.size());
  double squares = 0;
  double spread = 0;
  for (const SegmentDelay& d : delays) {
    squares += (d.lag - line.At(d.u)) * (d.lag - line.At(d.u));
    spread += (d.u - mean_u) * (d.u - mean_u);
  }
  if (spread == 0) return false;
  const double standard_error = std::sqrt(squares / static_cast<double>(delays.size() - 2) / spread);
  return std::abs(line.slope + rough_drift) > 2 * standard_error;
}

// The slave's lag at master sample P_M + u is line.At(u) master samples under the
// correction `from`: what the correction is that leaves no lag. Lag e(u) = u ((1 + d) /
// (1 + d0) - 1) + R_M (delay0 - delay (1 + d) / (1 + d0)), from the time model.
TimeCorrection Corrected(const TimeCorrection& from, const Line& line, double master_rate) {
  const double drift0 = from.drift_ppm * 1e-6;
  const double ratio = 1 + line.slope;
  TimeCorrection to;
  to.drift_ppm = (ratio * (1 + drift0) - 1) * 1e6;
  to.delay_seconds = (from.delay_seconds - line.intercept / master_rate) / ratio;
  return to;
}

}  // namespace

Result<MeasuredAlignment> MeasureAlignment(const ReferenceSignal& master, const ReferenceSignal& slave) {
  const auto master_samples = static_cast<std::int64_t>(master.values.size());
  const auto slave_samples = static_cast<std::int64_t>(slave.values.size());
  const auto shared = [&](const TimeCorrection& correction) {
    return SharedSpan(master_samples, slave_samples, SlaveGridOf(master, slave, correction));
  };
  const auto too_few = [&](std::int64_t samples) {
    return MakeError(ErrorKind::Invalid,
                     Msg(MessageId::ReferenceTooFewShared, master.name, slave.name, samples, kFewestSharedSamples));
  };

  // Whole lags around the trigger alignment, segment by segment, so that a drift of
  // many samples over the record spreads no peak.
  const TimeCorrection trigger_alignment;
  const auto at_trigger = shared(trigger_alignment);
  if (at_trigger.size() < kFewestSharedSamples) return too_few(at_trigger.size());
  const std::int64_t search = std::max(kShortestSearch, (master_samples + 99) / 100);
  const auto whole = WholeLagDelays(master, slave, SlaveGridOf(master, slave, trigger_alignment), at_trigger, search);
  // Half the trusted figure: a lag half a sample off its whole neighbour lowers a peak.
  const auto whole_kept = AtLeast(whole, kWeakestTrustedCorrelation / 2);
  if (whole_kept.empty()) {
    double best = 0;
    for (const SegmentDelay& d : whole) best = std::max(best, d.Correlation());
    return TooWeak(master, slave, best);
  }
  const TimeCorrection rough = Corrected(trigger_alignment, RobustLineThrough(whole_kept), master.rate_hz);

  // The slave placed by that correction, each segment's remaining lag to a fraction of
  // a sample.
  const auto at_rough = shared(rough);
  if (at_rough.size() < kFewestSharedSamples) return too_few(at_rough.size());
  const auto fine = FineDelays(master, slave, SlaveGridOf(master, slave, rough), at_rough);
  const auto fine_kept = AtLeast(fine, kWeakestTrustedCorrelation);
  if (fine_kept.empty()) return TooWeak(master, slave, JointCorrelation(fine));
  const double correlation = JointCorrelation(fine_kept);
  if (correlation < kWeakestTrustedCorrelation) return TooWeak(master, slave, correlation);
  const Line remaining = LineThrough(fine_kept);

  MeasuredAlignment result;
  result.correlation = correlation;
  if (DriftShows(fine_kept, remaining, rough.drift_ppm * 1e-6)) {
    result.correction = Corrected(rough, remaining, master.rate_hz);
    for (const SegmentDelay& d : fine_kept) {
      result.residual_master_samples = std::max(result.residual_master_samples, std::abs(d.lag - remaining.At(d.u)));
    }
  } else {
    // No drift: the segments' lags from the trigger alignment, each the rough
    // correction's lag there plus what remained, all on one level.
    const double rough_drift = rough.drift_ppm * 1e-6;
    std::vector<double> lags;
    for (const SegmentDelay& d : fine_kept) {
      lags.push_back(d.lag + d.u * rough_drift - rough.delay_seconds * master.rate_hz * (1 + rough_drift));
    }
    double mean = 0;
    for (double lag : lags) mean += lag / static_cast<double>(lags.size());
    result.correction = {-mean / master.rate_hz, 0.0};
    for (double lag : lags) {
      result.residual_master_samples = std::max(result.residual_master_samples, std::abs(lag - mean));
    }
  }
  result.delay_master_samples = result.correction.delay_seconds * master.rate_hz;
  return result;
}

Result<MeasuredAlignment> MeasureAlignment(const std::filesystem::path& master, const std::filesystem::path& slave,
                                           ReferenceChannels reference) {
  const auto master_signal = ReadReferenceSignal(master, reference.master);
  if (!master_signal) return master_signal.error();
  const auto slave_signal = ReadReferenceSignal(slave, reference.slave);
  if (!slave_signal) return slave_signal.error();
  return MeasureAlignment(*master_signal, *slave_signal);
}

}  // namespace memmerge
