#include "merge/corrected_merge.h"

#include <algorithm>
#include <cstring>
#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

#include "memfile/rounding.h"
#include "memfile/shown_values.h"
#include "merge/sample_kernels.h"

namespace memmerge::detail {
namespace {

std::vector<char> InvertFlagsOf(const ChannelSet& inverted, std::int64_t channels) {
  std::vector<char> flags(static_cast<std::size_t>(channels), 0);
  for (std::int64_t c = 0; c < channels && c < static_cast<std::int64_t>(inverted.size()); ++c) {
    flags[static_cast<std::size_t>(c)] = inverted.test(static_cast<std::size_t>(c)) ? 1 : 0;
  }
  return flags;
}

// A row of the sinc's copy holds the channels and zeros up to a multiple of four, so
// that four channels are weighed at a time.
std::int64_t StrideOf(std::int64_t channels) { return (channels + 3) / 4 * 4; }

#if defined(__SSE2__)
template <int Quads>
void WeighQuads(const float* rows, std::int64_t stride, const float* weights, int taps, float* sums) {
  __m128 sum[Quads];
  for (int q = 0; q < Quads; ++q) sum[q] = _mm_setzero_ps();
  for (int t = 0; t < taps; ++t) {
    const __m128 w = _mm_set1_ps(weights[t]);
    const float* row = rows + t * stride;
    for (int q = 0; q < Quads; ++q) sum[q] = _mm_add_ps(sum[q], _mm_mul_ps(w, _mm_loadu_ps(row + 4 * q)));
  }
  for (int q = 0; q < Quads; ++q) _mm_storeu_ps(sums + 4 * q, sum[q]);
}
#endif

// sums[c] = the weighted sum of column c over taps rows, stride floats apart, the taps
// added in order. The vector loops add in the same order, lane by lane, so every system
// gets the same sums.
void Weigh(const float* rows, std::int64_t stride, const float* weights, int taps, float* sums) {
#if defined(__SSE2__)
  switch (stride) {
    case 4:
      return WeighQuads<1>(rows, stride, weights, taps, sums);
    case 8:
      return WeighQuads<2>(rows, stride, weights, taps, sums);
    case 12:
      return WeighQuads<3>(rows, stride, weights, taps, sums);
    case 16:
      return WeighQuads<4>(rows, stride, weights, taps, sums);
    default:
      break;
  }
#endif
  for (std::int64_t c = 0; c < stride; ++c) {
    float sum = 0.0f;
    for (int t = 0; t < taps; ++t) sum = sum + weights[t] * rows[t * stride + c];
    sums[c] = sum;
  }
}

template <WordFormat Layout>
constexpr int kLowest = Layout == WordFormat::Offset8192 ? kOffset8192Min : -32768;
template <WordFormat Layout>
constexpr int kHighest = Layout == WordFormat::Offset8192 ? kOffset8192Max : 32767;

}  // namespace

bool PlacedByTime(const DataMergeInput& input) {
  if (input.correction) return true;
  return input.resampling == Resampling::Sinc && !IsAlignedCase(input);
}

CorrectedMerge::CorrectedMerge(const DataMergeInput& in, std::int64_t slave_rows, std::int64_t first_column,
                               std::int64_t width)
    : in_(in),
      cs_(in.slave_header.AnalogChannelCount()),
      ns_(in.slave_header.TotalSampleCount),
      first_column_(first_column),
      width_(width),
      map_(in.slave_header.SamplingRateHz, in.master_header.SamplingRateHz, in.slave_pretrigger, in.master_pretrigger,
           in.correction.value_or(TimeCorrection{})),
      kernel_(in.resampling == Resampling::Sinc ? std::optional<SincKernel>(map_.ratio()) : std::nullopt),
      stride_(StrideOf(cs_)),
      inverted_(InvertFlagsOf(in.slave_inverted, cs_)),
      window_(in, std::max<std::int64_t>(slave_rows, kernel_ ? 2 * kernel_->taps() + 2 : 2)) {
  if (!kernel_) return;
  const std::int64_t capacity = std::max<std::int64_t>(slave_rows, 2 * kernel_->taps() + 2);
  rows_.resize(static_cast<std::size_t>(capacity * stride_));
  gathered_.resize(static_cast<std::size_t>(kernel_->taps() * stride_));
  weights_.resize(static_cast<std::size_t>(kernel_->taps()));
  sums_.resize(static_cast<std::size_t>(stride_));
}

Status CorrectedMerge::Place(std::int64_t k0, std::int64_t count, StoredWord* merged, FirstFault& first) {
  positions_.resize(static_cast<std::size_t>(count));
  for (std::int64_t r = 0; r < count; ++r) positions_[static_cast<std::size_t>(r)] = map_[k0 + r];
  const Outcome outcome = WithWordFormat(in_.master_header.Format, [&]<WordFormat Layout>() {
    return kernel_ ? Sinc<Layout>(k0, count, merged) : Linear<Layout>(k0, count, merged);
  });
  if (!outcome.window.read) return outcome.window.read;
  first.Offer(outcome.window.fault, Check::SlaveValues);
  first.Offer(outcome.fault, Check::Interpolation);
  return {};
}

Status CorrectedMerge::Drain(FirstFault& first) {
  const WindowStatus drained = window_.Drain();
  if (!drained.read) return drained.read;
  first.Offer(drained.fault, Check::SlaveValues);
  return {};
}

WindowStatus CorrectedMerge::Need(std::int64_t lo, std::int64_t hi) {
  if (!window_.Holds(lo, hi)) {
    if (WindowStatus fetched = window_.Fetch(lo, hi); !fetched) return fetched;
  }
  if (!kernel_ || (rows_first_ == window_.first_row() && rows_end_ == window_.end_row())) return {};
  rows_first_ = window_.first_row();
  rows_end_ = window_.end_row();
  for (std::int64_t j = rows_first_; j < rows_end_; ++j) {
    const double* from = window_.Row(j);
    float* to = rows_.data() + (j - rows_first_) * stride_;
    for (std::int64_t c = 0; c < cs_; ++c) to[c] = static_cast<float>(from[c]);  // 16-bit values: exact
    std::fill(to + cs_, to + stride_, 0.0f);
  }
  return {};
}

template <WordFormat MasterLayout>
CorrectedMerge::Outcome CorrectedMerge::Linear(std::int64_t k0, std::int64_t count, StoredWord* merged) {
  StoredWord fill{};
  Encode<MasterLayout>(0, fill);
  const auto finish = [&](int v, std::int64_t c, std::int64_t k, StoredWord& target) {
    if (inverted_[static_cast<std::size_t>(c)]) {
      if (v == -32768) return Fault{Fault::CannotNegate, c, k, 0, 0, {}, true};
      v = -v;
    }
    if (!Encode<MasterLayout>(v, target)) return Fault{Fault::Unencodable, c, k, v, 0, {}, true};
    return Fault{};
  };
  for (std::int64_t r = 0; r < count; ++r) {
    const std::int64_t k = k0 + r;
    const SlavePosition x = positions_[static_cast<std::size_t>(r)];
    StoredWord* target = merged + r * width_ + first_column_;
    if (!InRecord(x)) {
      std::fill(target, target + cs_, fill);
      continue;
    }
    const std::int64_t i = x.index;
    if (x.fraction == 0.0) {
      if (WindowStatus status = Need(i, i); !status) return {status, {}};
      const double* y = window_.Row(i);
      for (std::int64_t c = 0; c < cs_; ++c) {
        if (const Fault f = finish(static_cast<int>(y[c]), c, k, target[c])) return {{}, f};
      }
      continue;
    }
    if (WindowStatus status = Need(i, i + 1); !status) return {status, {}};
    const double* y0 = window_.Row(i);
    const double* y1 = window_.Row(i + 1);
    for (std::int64_t c = 0; c < cs_; ++c) {
      const auto a = static_cast<int>(y0[c]);
      const auto b = static_cast<int>(y1[c]);
      const int d = b - a;
      if (!Fits16(d)) return {{}, Fault{Fault::DifferenceTooLarge, c, k, b, a, {}, true}};
      const int v = RoundHalfEvenInt(x.fraction * static_cast<double>(d) + static_cast<double>(a));
      if (const Fault f = finish(v, c, k, target[c])) return {{}, f};
    }
  }
  return {};
}

template <WordFormat MasterLayout>
CorrectedMerge::Outcome CorrectedMerge::Sinc(std::int64_t /*k0*/, std::int64_t count, StoredWord* merged) {
  StoredWord fill{};
  Encode<MasterLayout>(0, fill);
  const int taps = kernel_->taps();
  // Negated where inverted, held within what the master's word holds, rounded.
  const auto put = [&](const auto* values, StoredWord* target) {
    for (std::int64_t c = 0; c < cs_; ++c) {
      double v = static_cast<double>(values[c]);
      if (inverted_[static_cast<std::size_t>(c)]) v = -v;
      v = std::clamp(v, static_cast<double>(kLowest<MasterLayout>), static_cast<double>(kHighest<MasterLayout>));
      Encode<MasterLayout>(RoundHalfEvenInt(v), target[c]);
    }
  };
  for (std::int64_t r = 0; r < count; ++r) {
    const SlavePosition x = positions_[static_cast<std::size_t>(r)];
    StoredWord* target = merged + r * width_ + first_column_;
    if (!InRecord(x)) {
      std::fill(target, target + cs_, fill);
      continue;
    }
    if (x.fraction == 0.0) {
      if (WindowStatus status = Need(x.index, x.index); !status) return {status, {}};
      put(window_.Row(x.index), target);
      continue;
    }
    const std::int64_t lo = x.index - kernel_->before();
    const std::int64_t hi = lo + taps - 1;
    const float* rows = nullptr;
    if (lo >= 0 && hi < ns_) {
      if (WindowStatus status = Need(lo, hi); !status) return {status, {}};
      rows = rows_.data() + (lo - rows_first_) * stride_;
    } else {
      // Near an end of the record the first or the last sample stands for the rows
      // beyond it.
      const std::int64_t first_row = std::max<std::int64_t>(lo, 0);
      const std::int64_t last_row = std::min<std::int64_t>(hi, ns_ - 1);
      if (WindowStatus status = Need(first_row, last_row); !status) return {status, {}};
      for (int t = 0; t < taps; ++t) {
        const std::int64_t j = std::clamp<std::int64_t>(lo + t, first_row, last_row);
        std::memcpy(gathered_.data() + t * stride_, rows_.data() + (j - rows_first_) * stride_,
                    static_cast<std::size_t>(stride_) * sizeof(float));
      }
      rows = gathered_.data();
    }
    kernel_->Weights(x.fraction, weights_.data());
    Weigh(rows, stride_, weights_.data(), taps, sums_.data());
    put(sums_.data(), target);
  }
  return {};
}

}  // namespace memmerge::detail
