#include "merge/data_merge.h"

#include <algorithm>
#include <cstdio>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <cstring>
#include <string>
#include <vector>

#include "memfile/number_text.h"
#include "memfile/rounding.h"
#include "memfile/shown_values.h"
#include "memfile/word_format.h"
#include "merge/pair_values.h"
#include "merge/slave_time_map.h"

namespace memmerge {
namespace {

// Where and why a value left what its word format or 16 bits hold. The hot loops only
// record this; the message is built once, outside them.
struct Fault {
  enum Kind { None, Undecodable, CannotNegate, Unencodable, ScaledTooLarge, DifferenceTooLarge } kind = None;
  std::int64_t channel = 0;  // 0-based within the side
  std::int64_t sample = 0;
  int value = 0;  // the value that did not fit, or y1 of a difference
  int other = 0;  // y0 of a difference
  StoredWord word{};
  bool at_master_sample = false;  // sample counts master samples (resampled slave columns)

  explicit operator bool() const { return kind != None; }
};

std::string WordText(StoredWord word) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%02X%02X", word.b0, word.b1);
  return text;
}

Error FaultError(const Fault& fault, const ReadOnlyFile& file, WordFormat target_format, float factor) {
  const std::string name = DisplayPath(file.path());
  const auto channel = fault.channel + 1;
  const Message where = Msg(fault.at_master_sample ? MessageId::MasterSampleAt : MessageId::SampleAt, fault.sample);
  const auto error = [](Message message) { return MakeError(ErrorKind::ValueLimit, std::move(message)); };
  switch (fault.kind) {
    case Fault::Undecodable:
      return error(Msg(MessageId::WordNotOffset8192, name, channel, where, WordText(fault.word)));
    case Fault::CannotNegate:
      return error(Msg(MessageId::CannotInvertMinimum, name, channel, where));
    case Fault::Unencodable:
      return error(Msg(
          target_format == WordFormat::Offset8192 ? MessageId::ValueBeyondOffset8192 : MessageId::ValueBeyondSigned16,
          name, channel, where, fault.value));
    case Fault::ScaledTooLarge:
      return error(Msg(MessageId::ScaledValueTooLarge, name, channel, where, fault.value, NumberText(factor)));
    case Fault::DifferenceTooLarge:
      return error(Msg(MessageId::DifferenceTooLarge, name, channel, where, fault.value, fault.other));
    case Fault::None:
      break;
  }
  return error(Verbatim(name));
}

inline bool Fits16(int v) { return v >= -32768 && v <= 32767; }

// A 16-bit value times the scale factor, rounded half to even. The factor is 1, 4 or a
// quarter: a 16-bit value is exact in single precision and its product with these is
// exact in double, so integer arithmetic gives the very same results.
enum class Scale { One, Four, Quarter, Other };

Scale ScaleOf(float factor) {
  if (factor == 1.0f) return Scale::One;
  if (factor == 4.0f) return Scale::Four;
  if (factor == 0.25f) return Scale::Quarter;
  return Scale::Other;
}

template <Scale S>
inline int Scaled(int value, double factor) {
  if constexpr (S == Scale::One) {
    return value;
  } else if constexpr (S == Scale::Four) {
    return value * 4;
  } else if constexpr (S == Scale::Quarter) {
    const int quotient = value >> 2;  // rounds toward minus infinity
    const int remainder = value & 3;  // so that value = 4 x quotient + remainder
    return quotient + (remainder == 3 || (remainder == 2 && (quotient & 1) != 0));
  } else {
    return RoundHalfEvenInt(static_cast<double>(static_cast<float>(value)) * factor);
  }
}

template <class Body>
auto WithScale(float factor, Body&& body) {
  switch (ScaleOf(factor)) {
    case Scale::One:
      return body.template operator()<Scale::One>();
    case Scale::Four:
      return body.template operator()<Scale::Four>();
    case Scale::Quarter:
      return body.template operator()<Scale::Quarter>();
    case Scale::Other:
      break;
  }
  return body.template operator()<Scale::Other>();
}

// The invert flags of one side's channels as bytes: the hot loops test them per word.
std::vector<char> InvertFlags(const ChannelSet& inverted, std::int64_t channels) {
  std::vector<char> flags(static_cast<std::size_t>(channels), 0);
  for (std::int64_t c = 0; c < channels && c < static_cast<std::int64_t>(inverted.size()); ++c) {
    flags[c] = inverted.test(static_cast<std::size_t>(c)) ? 1 : 0;
  }
  return flags;
}

bool Any(const std::vector<char>& flags) { return std::find(flags.begin(), flags.end(), 1) != flags.end(); }

// Columns 0..C_M-1: the master's words as stored, or negated where inverted. The master's
// data section is read straight into the end of the merged table and spread into its
// columns from the front: merged row k ends no later than master row k + 1 begins, so no
// master row is overwritten before it is moved.
Status PlaceMasterColumns(const DataMergeInput& in, WordTable& merged) {
  const std::int64_t cm = in.master_header.AnalogChannelCount();
  const std::int64_t nm = merged.samples();
  const std::int64_t width = merged.channels();
  const std::span<std::uint8_t> bytes = merged.bytes();
  const std::size_t master_bytes = DataSectionBytes(cm, nm);
  const std::span<std::uint8_t> tail = bytes.subspan(bytes.size() - master_bytes);
  if (auto read = ReadDataSectionInto(in.master, in.master_header.HeaderBlockCount, cm, nm, tail); !read) {
    return read.error();
  }
  for (std::int64_t k = 0; k < nm; ++k) {
    // Word by word from the front: a row may overlap its own source, never one unread.
    StoredWord* to = merged.words() + k * width;
    const StoredWord* from = reinterpret_cast<const StoredWord*>(tail.data()) + k * cm;
    for (std::int64_t c = 0; c < cm; ++c) to[c] = from[c];
  }

  const std::vector<char> inverted = InvertFlags(in.master_inverted, cm);
  if (!Any(inverted)) return {};
  const Fault fault = WithWordFormat(in.master_header.Format, [&]<WordFormat Layout>() {
    for (std::int64_t k = 0; k < nm; ++k) {
      StoredWord* target = &merged.at(k, 0);
      for (std::int64_t c = 0; c < cm; ++c) {
        if (!inverted[c]) continue;
        int value = 0;
        if (!Decode<Layout>(target[c], value)) return Fault{Fault::Undecodable, c, k, 0, 0, target[c]};
        if (value == -32768) return Fault{Fault::CannotNegate, c, k};
        if (!Encode<Layout>(-value, target[c])) return Fault{Fault::Unencodable, c, k, -value};
      }
    }
    return Fault{};
  });
  if (fault) return FaultError(fault, in.master, in.master_header.Format, in.sample_scale_factor);
  return {};
}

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

// Aligned case: slave sample k is master sample k; the rest of the slave columns stay
// 0x0000 in either layout.
Status FillAlignedSlaveColumns(const DataMergeInput& in, const WordTable& slave, WordTable& merged) {
  const std::int64_t cm = in.master_header.AnalogChannelCount();
  const std::int64_t cs = slave.channels();
  const std::int64_t n = std::min(merged.samples(), slave.samples());
  const std::vector<char> inverted = InvertFlags(in.slave_inverted, cs);
  const bool same_layout = in.master_header.Format == in.slave_header.Format;
  const double factor = in.sample_scale_factor;

  for (std::int64_t k = 0; k < n; ++k) {
    std::copy_n(&slave.at(k, 0), cs, &merged.at(k, cm));
  }
  for (std::int64_t k = n; k < merged.samples(); ++k) {
    std::memset(&merged.at(k, cm), 0, static_cast<std::size_t>(cs) * sizeof(StoredWord));
  }
  if (same_layout && !Any(inverted)) return {};

  const Fault fault = WithWordFormat(in.slave_header.Format, [&]<WordFormat SlaveLayout>() {
    return WithWordFormat(in.master_header.Format, [&]<WordFormat MasterLayout>() {
      return WithScale(in.sample_scale_factor, [&]<Scale S>() {
        for (std::int64_t c = 0; c < cs; ++c) {
          if (same_layout && !inverted[c]) continue;  // already copied as stored
          for (std::int64_t k = 0; k < n; ++k) {
            StoredWord& word = merged.at(k, cm + c);
            if (const Fault f = ConvertSlaveWord<SlaveLayout, MasterLayout, S>(word, inverted[c], factor, c, k, word)) {
              return f;
            }
          }
        }
        return Fault{};
      });
    });
  });
  if (fault) return FaultError(fault, in.slave, in.master_header.Format, in.sample_scale_factor);
  return {};
}

// The slave's values decoded and scaled once, in place of its words (both take two
// bytes), sample-major so that one master sample reads the neighbouring slave samples of
// all channels from two adjacent rows.
Result<const std::int16_t*> DecodeSlaveValuesInPlace(const DataMergeInput& in, WordTable& slave) {
  std::uint8_t* const bytes = slave.bytes().data();
  const std::size_t count = slave.word_count();
  const double factor = in.sample_scale_factor;
  const std::int64_t cs = slave.channels();
  const Fault fault = WithWordFormat(in.slave_header.Format, [&]<WordFormat Layout>() {
    return WithScale(in.sample_scale_factor, [&]<Scale S>() {
      for (std::size_t i = 0; i < count; ++i) {
        const StoredWord word{bytes[2 * i], bytes[2 * i + 1]};
        int value = 0;
        if (!Decode<Layout>(word, value)) {
          return Fault{
              Fault::Undecodable, static_cast<std::int64_t>(i) % cs, static_cast<std::int64_t>(i) / cs, 0, 0, word};
        }
        const int scaled = Scaled<S>(value, factor);
        if (!Fits16(scaled)) {
          return Fault{Fault::ScaledTooLarge, static_cast<std::int64_t>(i) % cs, static_cast<std::int64_t>(i) / cs,
                       value};
        }
        const auto entry = static_cast<std::int16_t>(scaled);
        std::memcpy(bytes + 2 * i, &entry, sizeof entry);
      }
      return Fault{};
    });
  });
  if (fault) return FaultError(fault, in.slave, in.master_header.Format, in.sample_scale_factor);
  return reinterpret_cast<const std::int16_t*>(bytes);
}

#if defined(__SSE2__)
// Four neighbouring channels of one master sample at once, with the very operations of
// the scalar loop (double multiply, then add, then the conversion that rounds halves to
// even), so every word comes out the same. False, writing nothing, when a difference or
// a word would leave its range: the scalar loop then finds and names the fault.
template <WordFormat MasterLayout>
inline bool InterpolateFour(__m128d f, const std::int16_t* y0, const std::int16_t* y1, StoredWord* target) {
  const __m128i y0_16 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(y0));
  const __m128i y1_16 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(y1));
  const __m128i a = _mm_srai_epi32(_mm_unpacklo_epi16(y0_16, y0_16), 16);
  const __m128i b = _mm_srai_epi32(_mm_unpacklo_epi16(y1_16, y1_16), 16);
  const __m128i d = _mm_sub_epi32(b, a);
  const __m128i d_saturated = _mm_packs_epi32(d, d);
  const __m128i d_back = _mm_srai_epi32(_mm_unpacklo_epi16(d_saturated, d_saturated), 16);
  if (_mm_movemask_epi8(_mm_cmpeq_epi32(d, d_back)) != 0xFFFF) return false;

  const __m128d low = _mm_add_pd(_mm_mul_pd(f, _mm_cvtepi32_pd(d)), _mm_cvtepi32_pd(a));
  const __m128d high = _mm_add_pd(_mm_mul_pd(f, _mm_cvtepi32_pd(_mm_shuffle_epi32(d, 0xEE))),
                                  _mm_cvtepi32_pd(_mm_shuffle_epi32(a, 0xEE)));
  __m128i v = _mm_unpacklo_epi64(_mm_cvtpd_epi32(low), _mm_cvtpd_epi32(high));
  if constexpr (MasterLayout == WordFormat::Offset8192) {
    v = _mm_add_epi32(v, _mm_set1_epi32(kOffset8192));
    const __m128i outside =
        _mm_or_si128(_mm_cmplt_epi32(v, _mm_setzero_si128()), _mm_cmpgt_epi32(v, _mm_set1_epi32(0x7FFF)));
    if (_mm_movemask_epi8(outside) != 0) return false;
  }
  // Interpolated values lie between two 16-bit values, so packing never saturates.
  __m128i words = _mm_packs_epi32(v, v);
  words = _mm_or_si128(_mm_slli_epi16(words, 8), _mm_srli_epi16(words, 8));  // high byte first
  _mm_storel_epi64(reinterpret_cast<__m128i*>(target), words);
  return true;
}
#endif

// Resampling case: every master sample's position on the slave axis, the slave value
// there by linear interpolation, 0 outside the slave's record.
template <WordFormat MasterLayout, bool AnyInverted, bool HardwareRounding>
Fault ResampleSlaveColumns(const std::int16_t* values, std::int64_t slave_samples, std::int32_t slave_span,
                           const SlavePositionMap& map, const std::vector<char>& inverted, std::int64_t cm,
                           std::int64_t cs, WordTable& merged) {
  StoredWord fill{};
  Encode<MasterLayout>(0, fill);
  const double last = slave_span;
  // Slave samples from N_S up to the span read as 0: the table stands for a full record.
  const std::vector<std::int16_t> zero_row(static_cast<std::size_t>(cs), 0);
  const auto row = [&](std::int64_t j) { return j < slave_samples ? values + j * cs : zero_row.data(); };
  const auto finish = [&](int v, std::int64_t c, std::int64_t k, StoredWord& target) {
    if constexpr (AnyInverted) {
      if (inverted[c]) {
        if (v == -32768) return Fault{Fault::CannotNegate, c, k, 0, 0, {}, true};
        v = -v;
      }
    }
    if (!Encode<MasterLayout>(v, target)) return Fault{Fault::Unencodable, c, k, v, 0, {}, true};
    return Fault{};
  };

  for (std::int64_t k = 0; k < merged.samples(); ++k) {
    const float x = map[k];
    StoredWord* target = &merged.at(k, cm);
    if (x < 0.0f || static_cast<double>(x) > last) {
      std::fill(target, target + cs, fill);
      continue;
    }
    if (static_cast<double>(x) == last) {
      const std::int16_t* y = row(slave_span);
      for (std::int64_t c = 0; c < cs; ++c) {
        if (const Fault f = finish(y[c], c, k, target[c])) return f;
      }
      continue;
    }
    const auto i = static_cast<std::int64_t>(x);  // x >= 0: truncation is the integer part
    const double f = static_cast<double>(x) - static_cast<double>(i);
    const std::int16_t* y0 = row(i);
    const std::int16_t* y1 = row(i + 1);
    std::int64_t c = 0;
#if defined(__SSE2__)
    if constexpr (HardwareRounding && !AnyInverted) {
      const __m128d f2 = _mm_set1_pd(f);
      for (; c + 4 <= cs; c += 4) {
        if (!InterpolateFour<MasterLayout>(f2, y0 + c, y1 + c, target + c)) break;
      }
    }
#endif
    for (; c < cs; ++c) {
      const int d = y1[c] - y0[c];
      if (!Fits16(d)) return Fault{Fault::DifferenceTooLarge, c, k, y1[c], y0[c], {}, true};
      // d and y0 are exact in single precision, so widening them straight to double is
      // the same as widening through single. The value lies between y0 and y1.
      const int v = RoundHalfEvenTo32<HardwareRounding>(f * static_cast<double>(d) + static_cast<double>(y0[c]));
      if (const Fault fault = finish(v, c, k, target[c])) return fault;
    }
  }
  return Fault{};
}

Status CheckSamplesWithinSpan(const ReadOnlyFile& file, std::int64_t samples, std::int32_t span) {
  if (samples <= static_cast<std::int64_t>(span) + 1) return {};
  return MakeError(ErrorKind::ValueLimit, Msg(MessageId::SamplesBeyondRecord, DisplayPath(file.path()), samples,
                                              static_cast<std::int64_t>(span) + 1));
}

Result<WordTable> MergeAligned(const DataMergeInput& in) {
  const std::int64_t cm = in.master_header.AnalogChannelCount();
  const std::int64_t cs = in.slave_header.AnalogChannelCount();
  WordTable merged(cm + cs, in.master_header.TotalSampleCount, false);
  if (auto placed = PlaceMasterColumns(in, merged); !placed) return placed.error();
  auto slave = ReadDataSection(in.slave, in.slave_header.HeaderBlockCount, cs, in.slave_header.TotalSampleCount);
  if (!slave) return slave.error();
  if (auto filled = FillAlignedSlaveColumns(in, *slave, merged); !filled) return filled.error();
  return merged;
}

Result<WordTable> MergeResampled(const DataMergeInput& in) {
  const std::int64_t cm = in.master_header.AnalogChannelCount();
  const std::int64_t cs = in.slave_header.AnalogChannelCount();
  const std::int64_t nm = in.master_header.TotalSampleCount;
  const std::int64_t ns = in.slave_header.TotalSampleCount;
  const auto slave_span = RecordSpanOf(in.slave_header, DisplayPath(in.slave.path()));
  if (!slave_span) return slave_span.error();
  const auto master_span = RecordSpanOf(in.master_header, DisplayPath(in.master.path()));
  if (!master_span) return master_span.error();
  if (auto within = CheckSamplesWithinSpan(in.slave, ns, *slave_span); !within) return within.error();
  if (auto within = CheckSamplesWithinSpan(in.master, nm, *master_span); !within) return within.error();

  const SlavePositionMap map(in.slave_header.SamplingRateHz, in.master_header.SamplingRateHz, in.slave_pretrigger,
                             in.master_pretrigger);
  auto slave = ReadDataSection(in.slave, in.slave_header.HeaderBlockCount, cs, ns);
  if (!slave) return slave.error();
  const auto values = DecodeSlaveValuesInPlace(in, *slave);
  if (!values) return values.error();

  WordTable merged(cm + cs, nm, false);
  if (auto placed = PlaceMasterColumns(in, merged); !placed) return placed.error();
  const std::vector<char> inverted = InvertFlags(in.slave_inverted, cs);
  const bool hardware = HardwareRoundsHalfToEven();
  const Fault fault = WithWordFormat(in.master_header.Format, [&]<WordFormat Layout>() {
    const auto run = [&]<bool Inverted>() {
      return hardware
                 ? ResampleSlaveColumns<Layout, Inverted, true>(*values, ns, *slave_span, map, inverted, cm, cs, merged)
                 : ResampleSlaveColumns<Layout, Inverted, false>(*values, ns, *slave_span, map, inverted, cm, cs,
                                                                 merged);
    };
    return Any(inverted) ? run.template operator()<true>() : run.template operator()<false>();
  });
  if (fault) return FaultError(fault, in.slave, in.master_header.Format, in.sample_scale_factor);
  return merged;
}

}  // namespace

bool IsAlignedCase(const DataMergeInput& input) {
  return SameSamplingRateShown(input.master_header, input.slave_header) &&
         input.master_pretrigger == input.slave_pretrigger;
}

Result<WordTable> BuildMergedData(const DataMergeInput& input) {
  return IsAlignedCase(input) ? MergeAligned(input) : MergeResampled(input);
}

}  // namespace memmerge
