#include "merge/data_merge.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "memfile/data_section.h"
#include "memfile/number_text.h"
#include "memfile/record_values.h"
#include "memfile/rounding.h"
#include "memfile/shown_values.h"
#include "memfile/word_format.h"
#include "merge/corrected_merge.h"
#include "merge/helper_thread.h"
#include "merge/sample_kernels.h"
#include "merge/slave_time_map.h"
#include "merge/slave_window.h"
#include "merge/value_fault.h"

namespace memmerge {
namespace {

using detail::Check;
using detail::CopyColumns;
using detail::Fault;
using detail::FirstFault;
using detail::Fits16;
using detail::InterpolateRow;
using detail::InterpolationCannotFail;
using detail::Scale;
using detail::Scaled;
using detail::SlaveWindow;
using detail::ValueRange;
using detail::WindowStatus;
using detail::WithScale;

// The invert flags of one side's channels as bytes: the hot loops test them per word.
std::vector<char> InvertFlags(const ChannelSet& inverted, std::int64_t channels) {
  std::vector<char> flags(static_cast<std::size_t>(channels), 0);
  for (std::int64_t c = 0; c < channels && c < static_cast<std::int64_t>(inverted.size()); ++c) {
    flags[c] = inverted.test(static_cast<std::size_t>(c)) ? 1 : 0;
  }
  return flags;
}

bool Any(const std::vector<char>& flags) { return std::find(flags.begin(), flags.end(), 1) != flags.end(); }

// Where a slave's columns go in the merged rows: from column first, in rows of width
// words.
struct Columns {
  std::int64_t first = 0;
  std::int64_t width = 0;
};

Columns PairColumns(const DataMergeInput& in) {
  const std::int64_t cm = in.master_header.AnalogChannelCount();
  return {cm, cm + in.slave_header.AnalogChannelCount()};
}

StoredWord* WordsOf(std::span<std::uint8_t> bytes) { return reinterpret_cast<StoredWord*>(bytes.data()); }

// Columns 0..C_M-1 of each chunk: the master's rows, read in turn, as stored or negated
// where inverted.
class MasterColumns {
 public:
  MasterColumns(const DataMergeInput& in, std::int64_t chunk_rows)
      : in_(in),
        cm_(in.master_header.AnalogChannelCount()),
        inverted_(InvertFlags(in.master_inverted, cm_)),
        any_inverted_(Any(inverted_)),
        rows_(static_cast<std::size_t>(cm_ * chunk_rows)) {}

  struct Placed {
    Status read;
    Fault fault;  // a value that cannot be inverted
  };

  // Rows k0 .. k0 + count - 1 into the merged rows of width words.
  Placed Place(std::int64_t k0, std::int64_t count, StoredWord* merged, std::int64_t width) {
    if (auto read = ReadDataRows(in_.master, in_.master_header, k0, count, rows_.data()); !read) return {read, {}};
    CopyColumns(rows_.data(), cm_, merged, width, cm_, count);
    if (!any_inverted_) return {};
    return {{}, Invert(k0, count, merged, width)};
  }

 private:
  Fault Invert(std::int64_t k0, std::int64_t count, StoredWord* merged, std::int64_t width) const {
    return WithWordFormat(in_.master_header.Format, [&]<WordFormat Layout>() {
      for (std::int64_t r = 0; r < count; ++r) {
        StoredWord* target = merged + r * width;
        const std::int64_t k = k0 + r;
        for (std::int64_t c = 0; c < cm_; ++c) {
          if (!inverted_[c]) continue;
          int value = 0;
          if (!Decode<Layout>(target[c], value)) return Fault{Fault::Undecodable, c, k, 0, 0, target[c]};
          if (value == -32768) return Fault{Fault::CannotNegate, c, k};
          if (!Encode<Layout>(-value, target[c])) return Fault{Fault::Unencodable, c, k, -value};
        }
      }
      return Fault{};
    });
  }

  const DataMergeInput& in_;
  std::int64_t cm_;
  std::vector<char> inverted_;
  bool any_inverted_;
  std::vector<StoredWord> rows_;
};

// Buffers of merged rows in flight: one being computed, the others being prepared or
// written.
constexpr int kChunkBuffers = 4;

// The chunks of the merged data section, in order. The master's columns are placed by
// the pipeline's thread before a chunk reaches the computing thread, which then adds
// the slave's; the two threads share the work of a chunk.
class MergedChunks {
 public:
  MergedChunks(const DataMergeInput& in, std::int64_t chunk_rows, std::int64_t width,
               const ChunkPipeline::WriteFunction& write, ChunkPipeline::Threads threads = ChunkPipeline::Threads::Two)
      : chunk_rows_(chunk_rows),
        samples_(in.master_header.TotalSampleCount),
        width_(width),
        master_(in, chunk_rows),
        placed_(kChunkBuffers),
        pipeline_((samples_ + chunk_rows - 1) / chunk_rows, DataSectionBytes(width_, chunk_rows), kChunkBuffers,
                  [this](const ChunkPipeline::Slot& slot) {
                    placed_[static_cast<std::size_t>(slot.buffer)] =
                        master_.Place(first_row(slot.chunk), rows(slot.chunk), WordsOf(slot.memory), width_);
                  },
                  write, threads) {}

  std::int64_t count() const { return (samples_ + chunk_rows_ - 1) / chunk_rows_; }
  std::int64_t first_row(std::int64_t chunk) const { return chunk * chunk_rows_; }
  std::int64_t rows(std::int64_t chunk) const { return std::min(chunk_rows_, samples_ - first_row(chunk)); }

  // Chunk after chunk: its slot, the master's columns in place.
  ChunkPipeline::Slot Next() { return pipeline_.Next(); }
  // How the master's columns of the slot's chunk went.
  const MasterColumns::Placed& placed(const ChunkPipeline::Slot& slot) const {
    return placed_[static_cast<std::size_t>(slot.buffer)];
  }
  void Deliver(std::int64_t chunk) { pipeline_.Deliver(DataSectionBytes(width_, rows(chunk))); }
  void Skip() { pipeline_.Skip(); }
  Status Finish() { return pipeline_.Finish(); }

 private:
  std::int64_t chunk_rows_, samples_, width_;
  MasterColumns master_;                       // used by the pipeline's thread alone
  std::vector<MasterColumns::Placed> placed_;  // by buffer
  ChunkPipeline pipeline_;                     // last: its thread uses the members above
};

// A slave word as a value in the master's scale: decoded, negated when inverted (before
// the scaling), times the scale factor and rounded. Same-layout words never get here
// unless inverted.
template <WordFormat SlaveLayout, WordFormat MasterLayout, Scale S>
inline Fault ConvertSlaveWord(StoredWord source, bool inverted, double factor, std::int64_t c, std::int64_t k,
                              StoredWord& target) {
  int value = 0;
  if (!Decode<SlaveLayout>(source, value)) return Fault{Fault::Undecodable, c, k, 0, 0, source};
  if (inverted) {
    if (value == -32768) return Fault{Fault::CannotNegate, c, k};
    value = -value;
  }
  if constexpr (SlaveLayout != MasterLayout) {
    const int scaled = Scaled<S>(value, factor);
    if (!Fits16(scaled)) return Fault{Fault::ScaledTooLarge, c, k, value};
    value = scaled;
  }
  if (!Encode<MasterLayout>(value, target)) return Fault{Fault::Unencodable, c, k, value};
  return Fault{};
}

// The sizes both cases work with: where the slave's columns begin, the slave's channels,
// the merged row's width, samples of each side.
class MergeDimensions {
 protected:
  MergeDimensions(const DataMergeInput& in, Columns columns)
      : cm_(columns.first),
        cs_(in.slave_header.AnalogChannelCount()),
        width_(columns.width),
        nm_(in.master_header.TotalSampleCount),
        ns_(in.slave_header.TotalSampleCount) {}

  std::int64_t cm_, cs_, width_;
  std::int64_t nm_, ns_;
};

// Aligned case: slave sample k is master sample k; beyond the slave's samples its
// columns hold 0x0000 in either layout.
class AlignedMerge : MergeDimensions {
 public:
  AlignedMerge(const DataMergeInput& in, ChunkRows rows, Columns columns)
      : MergeDimensions(in, columns),
        in_(in),
        chunk_rows_(rows.merged),
        inverted_(InvertFlags(in.slave_inverted, cs_)),
        same_layout_(in.master_header.Format == in.slave_header.Format),
        slave_rows_(static_cast<std::size_t>(cs_ * rows.merged)) {}

  Status Run(const ChunkPipeline::WriteFunction& write) {
    FirstFault first(Check::MasterInversion);
    MergedChunks chunks(in_, chunk_rows_, width_, write);
    for (std::int64_t n = 0; n < chunks.count(); ++n) {
      const ChunkPipeline::Slot slot = chunks.Next();
      StoredWord* merged = WordsOf(slot.memory);
      const auto& placed = chunks.placed(slot);
      if (!placed.read) return placed.read;
      first.Offer(placed.fault, Check::MasterInversion);
      if (first.settled()) break;
      if (auto slave = PlaceSlave(chunks.first_row(n), chunks.rows(n), merged, first); !slave) return slave;
      if (first.found()) {
        chunks.Skip();
      } else {
        chunks.Deliver(n);
      }
    }
    if (first.found()) return first.ToError(in_);
    return chunks.Finish();
  }

  // A stage of a set: the slave's columns of the chunk, a read that fails returned.
  Status Place(std::int64_t k0, std::int64_t count, StoredWord* merged, FirstFault& first) {
    return PlaceSlave(k0, count, merged, first);
  }
  Status Drain(FirstFault& /*first*/) { return {}; }
  static constexpr Check kFirstCheck = Check::MasterInversion;

 private:
  Status PlaceSlave(std::int64_t k0, std::int64_t count, StoredWord* merged, FirstFault& first) {
    const std::int64_t present = std::clamp<std::int64_t>(ns_ - k0, 0, count);
    if (present > 0) {
      if (auto read = ReadDataRows(in_.slave, in_.slave_header, k0, present, slave_rows_.data()); !read) return read;
    }
    CopyColumns(slave_rows_.data(), cs_, merged + cm_, width_, cs_, present);
    for (std::int64_t r = present; r < count; ++r) {
      std::memset(merged + r * width_ + cm_, 0, static_cast<std::size_t>(cs_) * sizeof(StoredWord));
    }
    if (same_layout_ && !Any(inverted_)) return {};
    first.Offer(Convert(k0, present, merged), Check::AlignedSlave);
    return {};
  }

  // The slave's words of rows k0 .. k0 + count - 1 in place, channel after channel.
  Fault Convert(std::int64_t k0, std::int64_t count, StoredWord* merged) const {
    const double factor = in_.sample_scale_factor;
    return WithWordFormat(in_.slave_header.Format, [&]<WordFormat SlaveLayout>() {
      return WithWordFormat(in_.master_header.Format, [&]<WordFormat MasterLayout>() {
        return WithScale(in_.sample_scale_factor, [&]<Scale S>() {
          for (std::int64_t c = 0; c < cs_; ++c) {
            if (same_layout_ && !inverted_[c]) continue;  // already copied as stored
            for (std::int64_t r = 0; r < count; ++r) {
              StoredWord& word = merged[r * width_ + cm_ + c];
              if (const Fault f =
                      ConvertSlaveWord<SlaveLayout, MasterLayout, S>(word, inverted_[c], factor, c, k0 + r, word)) {
                return f;
              }
            }
          }
          return Fault{};
        });
      });
    });
  }

  const DataMergeInput& in_;
  std::int64_t chunk_rows_;
  std::vector<char> inverted_;
  bool same_layout_;
  std::vector<StoredWord> slave_rows_;
};

Status CheckSamplesWithinSpan(const ReadOnlyFile& file, std::int64_t samples, std::int32_t span) {
  if (samples <= static_cast<std::int64_t>(span) + 1) return {};
  return MakeError(ErrorKind::ValueLimit, Msg(MessageId::SamplesBeyondRecord, DisplayPath(file.path()), samples,
                                              static_cast<std::int64_t>(span) + 1));
}

// Resampling case: every master sample's position on the slave axis, the slave value
// there by linear interpolation, 0 outside the slave's record.
class ResampledMerge : MergeDimensions {
 public:
  ResampledMerge(const DataMergeInput& in, ChunkRows rows, std::int32_t slave_span, Columns columns)
      : MergeDimensions(in, columns),
        in_(in),
        slave_span_(slave_span),
        rows_(rows),
        map_(in.slave_header.SamplingRateHz, in.master_header.SamplingRateHz, in.slave_pretrigger,
             in.master_pretrigger),
        positions_(static_cast<std::size_t>(rows.merged)),
        inverted_(InvertFlags(in.slave_inverted, cs_)),
        negate_(inverted_.begin(), inverted_.end()),
        zero_row_(static_cast<std::size_t>(cs_), 0.0) {
    for (auto& mask : negate_) mask = -mask;
  }

  Status Run(const ChunkPipeline::WriteFunction& write) {
    FirstFault first(Check::SlaveValues);
    SlaveWindow window(in_, rows_.slave);
    MergedChunks chunks(in_, rows_.merged, width_, write);
    for (std::int64_t n = 0; n < chunks.count(); ++n) {
      const ChunkPipeline::Slot slot = chunks.Next();
      StoredWord* merged = WordsOf(slot.memory);
      const auto& placed = chunks.placed(slot);
      if (!placed.read) return placed.read;
      first.Offer(placed.fault, Check::MasterInversion);
      const std::int64_t k0 = chunks.first_row(n);
      const std::int64_t count = chunks.rows(n);
      const SlaveColumns slave = SlaveColumnsOf(window, k0, count, merged);
      if (!slave.window.read) return slave.window.read;
      first.Offer(slave.window.fault, Check::SlaveValues);
      first.Offer(slave.fault, Check::Interpolation);
      if (first.settled()) break;
      if (first.found()) {
        chunks.Skip();
      } else {
        chunks.Deliver(n);
      }
    }
    if (!first.settled()) {
      const WindowStatus drained = window.Drain();
      if (!drained.read) return drained.read;
      first.Offer(drained.fault, Check::SlaveValues);
    }
    if (first.found()) return first.ToError(in_);
    return chunks.Finish();
  }

  // A stage of a set: the slave's columns of the chunk, a read that fails returned, the
  // faults offered to first as the merge of the pair alone offers them.
  Status Place(std::int64_t k0, std::int64_t count, StoredWord* merged, FirstFault& first) {
    if (!window_) window_.emplace(in_, rows_.slave);
    const SlaveColumns slave = SlaveColumnsOf(*window_, k0, count, merged);
    if (!slave.window.read) return slave.window.read;
    first.Offer(slave.window.fault, Check::SlaveValues);
    first.Offer(slave.fault, Check::Interpolation);
    return {};
  }
  // The rows no position reached, once the chunks are done.
  Status Drain(FirstFault& first) {
    if (!window_) window_.emplace(in_, rows_.slave);
    const WindowStatus drained = window_->Drain();
    if (!drained.read) return drained.read;
    first.Offer(drained.fault, Check::SlaveValues);
    return {};
  }
  static constexpr Check kFirstCheck = Check::SlaveValues;

 private:
  // How the slave columns of a chunk went: the window's status where it could not give
  // the rows the positions need, else the interpolation's own fault, if any.
  struct SlaveColumns {
    SlaveColumns() = default;
    SlaveColumns(Fault interpolation) : fault(interpolation) {}
    SlaveColumns(WindowStatus stopped) : window(std::move(stopped)) {}
    WindowStatus window;
    Fault fault;
  };

  SlaveColumns SlaveColumnsOf(SlaveWindow& window, std::int64_t k0, std::int64_t count, StoredWord* merged) {
    return WithWordFormat(in_.master_header.Format, [&]<WordFormat Layout>() {
      const auto run = [&]<bool Inverted>() {
        return hardware_ ? Interpolate<Layout, Inverted, true>(window, k0, count, merged)
                         : Interpolate<Layout, Inverted, false>(window, k0, count, merged);
      };
      return Any(inverted_) ? run.template operator()<true>() : run.template operator()<false>();
    });
  }

  // Rows k0 .. k0 + count - 1 of the slave columns.
  template <WordFormat MasterLayout, bool AnyInverted, bool HardwareRounding>
  SlaveColumns Interpolate(SlaveWindow& window, std::int64_t k0, std::int64_t count, StoredWord* merged) {
    StoredWord fill{};
    Encode<MasterLayout>(0, fill);
    const double last = slave_span_;
    const std::int64_t ns = ns_, cs = cs_;
    // Whether the values in memory, and the 0 of samples from N_S on, can take the
    // interpolation without its checks.
    const auto unchecked = [&] {
      ValueRange range = window.range();
      range.Add(0);
      return HardwareRounding && InterpolationCannotFail<MasterLayout, AnyInverted>(range);
    };
    bool fast = unchecked();
    // Slave samples from N_S up to the span read as 0: the table stood for a full record.
    WindowStatus stopped;
    const auto need = [&](std::int64_t lo, std::int64_t hi) {
      if (lo >= ns || window.Holds(lo, std::min(hi, ns - 1))) return true;
      stopped = window.Fetch(lo, std::min(hi, ns - 1));
      if (!stopped) return false;
      fast = unchecked();
      return true;
    };
    const auto row = [&](std::int64_t j) { return j < ns ? window.Row(j) : zero_row_.data(); };
    const auto finish = [&](int v, std::int64_t c, std::int64_t k, StoredWord& target) {
      if constexpr (AnyInverted) {
        if (inverted_[c]) {
          if (v == -32768) return Fault{Fault::CannotNegate, c, k, 0, 0, {}, true};
          v = -v;
        }
      }
      if (!Encode<MasterLayout>(v, target)) return Fault{Fault::Unencodable, c, k, v, 0, {}, true};
      return Fault{};
    };

    map_.Fill(k0, count, positions_.data());
    std::int64_t r = 0;
    while (r < count) {
      const std::int64_t k = k0 + r;
      const float x = positions_[static_cast<std::size_t>(r)];
      StoredWord* target = merged + r * width_ + cm_;
      if (x < 0.0f || static_cast<double>(x) > last) {
        std::fill(target, target + cs, fill);
        ++r;
        continue;
      }
      if (static_cast<double>(x) == last) {
        if (!need(slave_span_, slave_span_)) return stopped;
        const double* y = row(slave_span_);
        for (std::int64_t c = 0; c < cs; ++c) {
          if (const Fault f = finish(static_cast<int>(y[c]), c, k, target[c])) return f;
        }
        ++r;
        continue;
      }
      auto i = static_cast<std::int64_t>(x);  // x >= 0: truncation is the integer part
      double f = static_cast<double>(x) - static_cast<double>(i);
      if (!need(i, i + 1)) return stopped;
#if defined(__SSE2__)
      if (fast && i + 1 < ns) {
        // The master samples that follow, as long as both neighbours of each are slave
        // rows in memory: no test but of the position.
        const std::int64_t first_row = window.first_row();
        const std::int64_t last_row = std::min(window.end_row(), ns) - 1;
        const double* values = window.Row(first_row);
        // Members in locals: the words written are bytes, which may alias any member, so
        // the compiler would read each member again for every row.
        const float* positions = positions_.data();
        const std::int32_t* negate = negate_.data();
        StoredWord* columns = merged + cm_;
        const std::int64_t width = width_;
        // With the channels known when compiled, a row is a few vector operations and no
        // loop of its own; the other counts take the same operations in a loop.
        const auto run = [&]<std::int64_t Channels>() {
          const std::int64_t channels = Channels > 0 ? Channels : cs;
          for (;;) {
            const double* y0 = values + (i - first_row) * channels;
            InterpolateRow<MasterLayout, AnyInverted>(f, y0, y0 + channels, negate, channels, columns + r * width);
            if (++r == count) break;
            const float next = positions[r];
            if (!(next >= 0.0f && static_cast<double>(next) < last)) break;
            i = static_cast<std::int64_t>(next);
            if (i < first_row || i >= last_row) break;
            f = static_cast<double>(next) - static_cast<double>(i);
          }
        };
        switch (cs) {
          case 4:
            run.template operator()<4>();
            break;
          case 8:
            run.template operator()<8>();
            break;
          case 16:
            run.template operator()<16>();
            break;
          default:
            run.template operator()<0>();
        }
        continue;
      }
#endif
      const double* y0 = row(i);
      const double* y1 = row(i + 1);
      for (std::int64_t c = 0; c < cs; ++c) {
        const auto a = static_cast<int>(y0[c]);
        const auto b = static_cast<int>(y1[c]);
        const int d = b - a;
        if (!Fits16(d)) return Fault{Fault::DifferenceTooLarge, c, k, b, a, {}, true};
        // d and y0 are exact in single precision, so widening them straight to double is
        // the same as widening through single. The value lies between y0 and y1.
        const int v = RoundHalfEvenTo32<HardwareRounding>(f * static_cast<double>(d) + static_cast<double>(a));
        if (const Fault fault = finish(v, c, k, target[c])) return fault;
      }
      ++r;
    }
    return Fault{};
  }

  const DataMergeInput& in_;
  std::int32_t slave_span_;
  ChunkRows rows_;
  SlavePositionMap map_;
  std::vector<float> positions_;  // of the chunk's master samples
  std::vector<char> inverted_;
  std::vector<std::int32_t> negate_;  // -1 for an inverted channel, else 0
  std::vector<double> zero_row_;
  bool hardware_ = HardwareRoundsHalfToEven();
  std::optional<SlaveWindow> window_;  // a stage's own, across its chunks
};

// The checks of the resampling case before a sample is read: both record spans, and
// each side's samples within its span. The slave's span, which the merge needs.
Result<std::int32_t> CheckResampledSpans(const DataMergeInput& in) {
  const auto slave_span = RecordSpanOf(in.slave_header, DisplayPath(in.slave.path()));
  if (!slave_span) return slave_span.error();
  const auto master_span = RecordSpanOf(in.master_header, DisplayPath(in.master.path()));
  if (!master_span) return master_span.error();
  if (auto within = CheckSamplesWithinSpan(in.slave, in.slave_header.TotalSampleCount, *slave_span); !within) {
    return within.error();
  }
  if (auto within = CheckSamplesWithinSpan(in.master, in.master_header.TotalSampleCount, *master_span); !within) {
    return within.error();
  }
  return *slave_span;
}

// The slave placed by its time: its columns from CorrectedMerge, the chunks and the
// faults as in the resampling case.
Status MergePlacedByTime(const DataMergeInput& in, ChunkRows rows, const ChunkPipeline::WriteFunction& write) {
  const Columns columns = PairColumns(in);
  detail::CorrectedMerge slave(in, rows.slave, columns.first, columns.width);
  FirstFault first(detail::CorrectedMerge::kFirstCheck);
  MergedChunks chunks(in, rows.merged, columns.width, write);
  for (std::int64_t n = 0; n < chunks.count(); ++n) {
    const ChunkPipeline::Slot slot = chunks.Next();
    const auto& placed = chunks.placed(slot);
    if (!placed.read) return placed.read;
    first.Offer(placed.fault, Check::MasterInversion);
    if (auto read = slave.Place(chunks.first_row(n), chunks.rows(n), WordsOf(slot.memory), first); !read) return read;
    if (first.settled()) break;
    if (first.found()) {
      chunks.Skip();
    } else {
      chunks.Deliver(n);
    }
  }
  if (!first.settled()) {
    if (auto read = slave.Drain(first); !read) return read;
  }
  if (first.found()) return first.ToError(in);
  return chunks.Finish();
}

Status MergeResampled(const DataMergeInput& in, ChunkRows rows, const ChunkPipeline::WriteFunction& write) {
  const auto slave_span = CheckResampledSpans(in);
  if (!slave_span) return slave_span.error();
  return ResampledMerge(in, rows, *slave_span, PairColumns(in)).Run(write);
}

}  // namespace

bool IsAlignedCase(const DataMergeInput& input) {
  if (input.correction) return false;
  return SameSamplingRateShown(input.master_header, input.slave_header) &&
         input.master_pretrigger == input.slave_pretrigger;
}

ChunkRows DefaultChunkRows(const DataMergeInput& input) {
  const std::int64_t cm = std::max<std::int64_t>(input.master_header.AnalogChannelCount(), 1);
  const std::int64_t cs = std::max<std::int64_t>(input.slave_header.AnalogChannelCount(), 1);
  return {std::max<std::int64_t>(1, static_cast<std::int64_t>(kMergedChunkBytes) / (2 * (cm + cs))),
          std::max<std::int64_t>(2, static_cast<std::int64_t>(kSlaveWindowBytes) / (8 * cs))};
}

Status StreamMergedData(const DataMergeInput& input, ChunkRows rows, const ChunkPipeline::WriteFunction& write) {
  rows.merged = std::max<std::int64_t>(rows.merged, 1);
  rows.slave = std::max<std::int64_t>(rows.slave, 2);
  if (detail::PlacedByTime(input)) return MergePlacedByTime(input, rows, write);
  if (IsAlignedCase(input)) return AlignedMerge(input, rows, PairColumns(input)).Run(write);
  return MergeResampled(input, rows, write);
}

}  // namespace memmerge

namespace memmerge {
namespace {

using SetStage = std::variant<AlignedMerge, ResampledMerge, detail::CorrectedMerge>;

// The faults and the failed read of one step of the chain, as the merge of that step
// alone would meet them.
struct StageOutcome {
  explicit StageOutcome(Check first_check) : first(first_check) {}
  detail::FirstFault first;
  Status read;  // a read of the step's slave that failed: the step ends there

  bool failed() const { return first.found() || !read; }
  // Nothing found later can change how the step ends.
  bool settled() const { return !read || first.settled(); }
};

// A set's chunk passes through the master's columns and every slave's stage, shared by
// two threads: smaller chunks and slave windows than a pair's keep what each thread
// works on in its processor's cache (a megabyte of it on the machines measured).
constexpr std::size_t kSetChunkBytes = kMergedChunkBytes / 4;
constexpr std::size_t kSetSlaveWindowBytes = kSlaveWindowBytes / 8;

// About what a stage costs a merged row, in the instructions of its loops: the copy of
// the slave's words (and their conversion where formats differ or channels are
// inverted), or the interpolation of each row and the decoding of the slave's rows.
double StageCost(const DataMergeInput& step) {
  const auto cs = static_cast<double>(step.slave_header.AnalogChannelCount());
  if (detail::PlacedByTime(step)) {
    // The sinc weighs a few dozen slave rows a merged row, the line two.
    return 50.0 + (step.resampling == Resampling::Sinc ? 64.0 : 6.0) * cs;
  }
  if (IsAlignedCase(step)) {
    const bool converted = step.master_header.Format != step.slave_header.Format || step.slave_inverted.any();
    return (converted ? 8.0 : 2.0) * cs;
  }
  const auto nm = static_cast<double>(std::max<std::int64_t>(step.master_header.TotalSampleCount, 1));
  const auto ns = static_cast<double>(step.slave_header.TotalSampleCount);
  return 50.0 + 3.0 * cs + 5.0 * cs * ns / nm;
}

// Which stages the calling thread computes (false) and which the helper (true): each
// stage, the dearest first, to the thread with less to do so far, so that neither waits
// long for the other at the end of a chunk.
std::vector<bool> HelperLanes(const std::vector<DataMergeInput>& steps) {
  std::vector<std::size_t> order(steps.size());
  for (std::size_t s = 0; s < order.size(); ++s) order[s] = s;
  std::vector<double> costs;
  for (const DataMergeInput& step : steps) costs.push_back(StageCost(step));
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return costs[a] > costs[b]; });
  std::vector<bool> helper(steps.size(), false);
  double calling = 0.0, helping = 0.0;
  for (const std::size_t s : order) {
    const bool to_helper = helping < calling;
    helper[s] = to_helper;
    (to_helper ? helping : calling) += costs[s];
  }
  return helper;
}

}  // namespace

Status CheckDataMergeable(const DataMergeInput& input) {
  // Placed by its time, the slave needs no table sized by the record spans.
  if (IsAlignedCase(input) || detail::PlacedByTime(input)) return {};
  const auto spans = CheckResampledSpans(input);
  if (!spans) return spans.error();
  return {};
}

Status StreamMergedSetData(const std::vector<DataMergeInput>& steps, std::optional<ChunkRows> chunk_rows,
                           const ChunkPipeline::WriteFunction& write, ChunkPipeline::Threads threads) {
  std::int64_t width = steps.front().master_header.AnalogChannelCount();
  for (const DataMergeInput& step : steps) width += step.slave_header.AnalogChannelCount();
  std::vector<SetStage> stages;
  std::vector<StageOutcome> outcomes;
  stages.reserve(steps.size());
  std::int64_t first_column = steps.front().master_header.AnalogChannelCount();
  for (const DataMergeInput& step : steps) {
    const std::int64_t cs = std::max<std::int64_t>(step.slave_header.AnalogChannelCount(), 1);
    ChunkRows rows =
        chunk_rows ? *chunk_rows
                   : ChunkRows{std::max<std::int64_t>(1, static_cast<std::int64_t>(kSetChunkBytes) /
                                                             (2 * std::max<std::int64_t>(width, 1))),
                               std::max<std::int64_t>(2, static_cast<std::int64_t>(kSetSlaveWindowBytes) / (8 * cs))};
    rows.merged = std::max<std::int64_t>(rows.merged, 1);
    rows.slave = std::max<std::int64_t>(rows.slave, 2);
    const Columns columns{first_column, width};
    if (detail::PlacedByTime(step)) {
      stages.emplace_back(std::in_place_type<detail::CorrectedMerge>, step, rows.slave, columns.first, columns.width);
      outcomes.emplace_back(detail::CorrectedMerge::kFirstCheck);
    } else if (IsAlignedCase(step)) {
      stages.emplace_back(std::in_place_type<AlignedMerge>, step, rows, columns);
      outcomes.emplace_back(AlignedMerge::kFirstCheck);
    } else {
      const auto span = CheckResampledSpans(step);
      if (!span) return span.error();
      stages.emplace_back(std::in_place_type<ResampledMerge>, step, rows, *span, columns);
      outcomes.emplace_back(ResampledMerge::kFirstCheck);
    }
    first_column += step.slave_header.AnalogChannelCount();
  }
  const std::int64_t merged_rows =
      chunk_rows ? std::max<std::int64_t>(chunk_rows->merged, 1)
                 : std::max<std::int64_t>(1, static_cast<std::int64_t>(kSetChunkBytes) / (2 * width));

  // A step matters while every step before it may still succeed: the chain stops at the
  // first step that fails, and a later step's faults are never met.
  const auto matters = [&](std::size_t s) {
    for (std::size_t before = 0; before < s; ++before) {
      if (outcomes[before].failed()) return false;
    }
    return true;
  };
  const auto anything_left = [&] {
    for (std::size_t s = 0; s < stages.size() && matters(s); ++s) {
      if (!outcomes[s].settled()) return true;
    }
    return false;
  };

  // The stages are independent of each other (each its own slave, window, columns and
  // outcome), so two threads share them. A stage the calling thread would have passed
  // over, once an earlier step failed in the same chunk, may still run on the other: its
  // outcome is never heard, as the order of the steps decides below.
  const std::vector<bool> on_helper = HelperLanes(steps);
  MergedChunks chunks(steps.front(), merged_rows, width, write, threads);
  std::vector<std::size_t> lanes[2];  // the stages each thread computes of the chunk at hand
  const auto place = [&](const std::vector<std::size_t>& lane, std::int64_t n, StoredWord* merged) {
    for (const std::size_t s : lane) {
      StageOutcome& outcome = outcomes[s];
      outcome.read = std::visit(
          [&](auto& stage) { return stage.Place(chunks.first_row(n), chunks.rows(n), merged, outcome.first); },
          stages[s]);
    }
  };
  // Last: when something thrown ends the loop, its destructor waits for the job it holds,
  // which uses everything above.
  HelperThread helper(threads == ChunkPipeline::Threads::Two &&
                      std::find(on_helper.begin(), on_helper.end(), true) != on_helper.end());
  for (std::int64_t n = 0; n < chunks.count(); ++n) {
    const ChunkPipeline::Slot slot = chunks.Next();
    StoredWord* merged = WordsOf(slot.memory);
    const auto& placed = chunks.placed(slot);
    // The master is the first step's: a read that fails ends the chain there.
    if (!placed.read) return placed.read;
    outcomes.front().first.Offer(placed.fault, Check::MasterInversion);
    lanes[0].clear();
    lanes[1].clear();
    for (std::size_t s = 0; s < stages.size() && matters(s); ++s) {
      if (!outcomes[s].settled()) lanes[on_helper[s] ? 1 : 0].push_back(s);
    }
    if (!lanes[1].empty()) helper.Start([&place, &lanes, n, merged] { place(lanes[1], n, merged); });
    place(lanes[0], n, merged);
    if (!lanes[1].empty()) helper.Wait();
    bool clean = true;
    for (const StageOutcome& outcome : outcomes) clean = clean && !outcome.failed();
    if (clean) {
      chunks.Deliver(n);
    } else {
      chunks.Skip();
    }
    if (!anything_left()) break;
  }
  for (std::size_t s = 0; s < stages.size() && matters(s); ++s) {
    StageOutcome& outcome = outcomes[s];
    if (outcome.settled()) continue;
    outcome.read = std::visit([&](auto& stage) { return stage.Drain(outcome.first); }, stages[s]);
  }
  for (std::size_t s = 0; s < stages.size(); ++s) {
    if (!outcomes[s].read) return outcomes[s].read;
    if (outcomes[s].first.found()) return outcomes[s].first.ToError(steps[s]);
  }
  return chunks.Finish();
}

}  // namespace memmerge
