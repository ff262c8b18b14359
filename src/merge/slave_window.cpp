#include "merge/slave_window.h"

#include <algorithm>
#include <cstring>

#include "memfile/data_section.h"

namespace memmerge::detail {

SlaveWindow::SlaveWindow(const DataMergeInput& in, std::int64_t capacity)
    : in_(in),
      cs_(in.slave_header.AnalogChannelCount()),
      ns_(in.slave_header.TotalSampleCount),
      capacity_(capacity),
      words_(static_cast<std::size_t>(cs_ * capacity)),
      values_(static_cast<std::size_t>(cs_ * capacity)) {}

WindowStatus SlaveWindow::Fetch(std::int64_t lo, std::int64_t hi) {
  if (hi < checked_) {
    // Rows checked before: read again a window that ends at hi when going backwards
    // (the next positions lie below), or starts at lo.
    const std::int64_t start = lo < first_ ? std::max<std::int64_t>(0, hi + 1 - capacity_) : lo;
    const std::int64_t count = std::min(capacity_, checked_ - start);
    range_ = {};
    if (WindowStatus loaded = Load(start, count, values_.data()); !loaded) return loaded;
    first_ = start;
    end_ = start + count;
    return {};
  }
  // Onwards: every row up to hi is read and checked in order, the rows from lo on kept.
  if (end_ != checked_ || lo < first_) {
    first_ = end_ = std::min(lo, checked_);
    range_ = {};
  }
  while (end_ <= hi) {
    if (first_ < lo) {
      const std::int64_t kept_from = std::min(lo, end_);
      std::memmove(values_.data(), Row(kept_from), static_cast<std::size_t>((end_ - kept_from) * cs_) * sizeof(double));
      first_ = kept_from;
      range_ = {};
      for (std::int64_t i = 0; i < (end_ - first_) * cs_; ++i) range_.Add(static_cast<int>(values_[i]));
    }
    const std::int64_t count = std::min(capacity_ - (end_ - first_), ns_ - end_);
    if (WindowStatus loaded = Load(end_, count, values_.data() + (end_ - first_) * cs_); !loaded) return loaded;
    end_ += count;
    checked_ = std::max(checked_, end_);
  }
  return {};
}

WindowStatus SlaveWindow::Drain() {
  while (checked_ < ns_) {
    const std::int64_t count = std::min(capacity_, ns_ - checked_);
    range_ = {};
    if (WindowStatus loaded = Load(checked_, count, values_.data()); !loaded) return loaded;
    first_ = checked_;
    end_ = checked_ = checked_ + count;
  }
  return {};
}

// Reads rows from .. from + count - 1 and decodes them into dest, widening the range.
WindowStatus SlaveWindow::Load(std::int64_t from, std::int64_t count, double* dest) {
  if (auto read = ReadDataRows(in_.slave, in_.slave_header, from, count, words_.data()); !read) return {read, {}};
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(words_.data());
  const std::size_t words = static_cast<std::size_t>(count * cs_);
  const double factor = in_.sample_scale_factor;
  const Fault fault = WithWordFormat(in_.slave_header.Format, [&]<WordFormat Layout>() {
    return WithScale(in_.sample_scale_factor, [&]<Scale S>() {
      if (DecodeScaled<Layout, S>(bytes, words, factor, dest, range_)) return Fault{};
      // Some word fails: the plain loop names the first.
      for (std::size_t i = 0; i < words; ++i) {
        const StoredWord word{bytes[2 * i], bytes[2 * i + 1]};
        const auto c = static_cast<std::int64_t>(i) % cs_;
        const auto j = from + static_cast<std::int64_t>(i) / cs_;
        int value = 0;
        if (!Decode<Layout>(word, value)) return Fault{Fault::Undecodable, c, j, 0, 0, word};
        const int scaled = Scaled<S>(value, factor);
        if (!Fits16(scaled)) return Fault{Fault::ScaledTooLarge, c, j, value};
        range_.Add(scaled);
        dest[i] = scaled;
      }
      return Fault{};
    });
  });
  return {{}, fault};
}

}  // namespace memmerge::detail
