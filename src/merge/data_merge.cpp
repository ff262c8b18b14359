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
#include "memfile/sample_word.h"
#include "merge/pair_values.h"
#include "merge/slave_time_map.h"

namespace memmerge {
namespace {

constexpr int kSlaveCheckOffset = 16;  // slave rows' invert boxes follow the master's 16

// Where and why a value left what its word format or 16 bits hold. The hot loops only
// record this; the message is built once, outside them.
struct Fault {
  enum Kind { None, Undecodable, CannotNegate, Unencodable, ScaledTooLarge, DifferenceTooLarge } kind = None;
  std::int64_t channel = 0;  // 0-based within the side
  std::int64_t sample = 0;
  int value = 0;     // the value that did not fit, or y1 of a difference
  int other = 0;     // y0 of a difference
  StoredWord word{};
  bool at_master_sample = false;  // sample counts master samples (resampled slave columns)

  explicit operator bool() const { return kind != None; }
};

std::string WordText(StoredWord word) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%02X%02X", word.b0, word.b1);
  return text;
}

Error FaultError(const Fault& fault, const ReadOnlyFile& file, std::int16_t target_layout, float factor) {
  std::string message = DisplayPath(file.path()) + ": channel " + std::to_string(fault.channel + 1) +
                        (fault.at_master_sample ? " at master sample " : " sample ") + std::to_string(fault.sample) +
                        ": ";
  switch (fault.kind) {
    case Fault::Undecodable:
      message += "word " + WordText(fault.word) + " is not an MR8880 sample word";
      break;
    case Fault::CannotNegate:
      message += "value -32768 cannot be inverted";
      break;
    case Fault::Unencodable:
      message += "value " + std::to_string(fault.value) + " does not fit a " +
                 (target_layout == 80 ? "MR8880 sample word (-8192..24575)" : "16-bit sample word");
      break;
    case Fault::ScaledTooLarge:
      message += "value " + std::to_string(fault.value) + " times " + NumberText(factor) + " does not fit 16 bits";
      break;
    case Fault::DifferenceTooLarge:
      message += "difference " + std::to_string(fault.value) + " - " + std::to_string(fault.other) +
                 " of neighbouring slave values does not fit 16 bits";
      break;
    case Fault::None:
      break;
  }
  return MakeError(ErrorKind::ValueLimit, std::move(message));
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
    case Scale::One: return body.template operator()<Scale::One>();
    case Scale::Four: return body.template operator()<Scale::Four>();
    case Scale::Quarter: return body.template operator()<Scale::Quarter>();
    case Scale::Other: break;
  }
  return body.template operator()<Scale::Other>();
}

template <int Layout>
inline bool Decode(StoredWord word, int& value) {
  const int raw = (word.b0 << 8) | word.b1;
  if constexpr (Layout == 80) {
    value = raw - kLayout80Offset;
    return word.b0 < 0x80;
  } else {
    value = static_cast<std::int16_t>(static_cast<std::uint16_t>(raw));
    return true;
  }
}

template <int Layout>
inline bool Encode(int value, StoredWord& word) {
  int raw = value;
  if constexpr (Layout == 80) {
    raw = value + kLayout80Offset;
    if (raw < 0 || raw > 0x7FFF) return false;
  } else {
    if (!Fits16(value)) return false;
  }
  word = StoredWord{static_cast<std::uint8_t>((raw >> 8) & 0xFF), static_cast<std::uint8_t>(raw & 0xFF)};
  return true;
}

// Calls body.template operator()<Layout>() with the layout code as a constant, so that
// every hot loop is compiled once per word format.
template <class Body>
auto WithLayout(std::int16_t layout, Body&& body) {
  return layout == 80 ? body.template operator()<80>() : body.template operator()<41>();
}

// The invert flags of one side's channels, read in channel order.
std::vector<char> ReadInvertFlags(const InvertFlagReader& invert, std::int64_t channels, int first_index) {
  std::vector<char> flags(static_cast<std::size_t>(channels), 0);
  for (std::int64_t c = 0; c < channels; ++c) {
    flags[c] = invert && invert(first_index + static_cast<int>(c)) ? 1 : 0;
  }
  return flags;
}

bool Any(const std::vector<char>& flags) { return std::find(flags.begin(), flags.end(), 1) != flags.end(); }

// Columns 0..C_M-1: the master's words as stored, or negated where inverted. The master's
// data section is read straight into the end of the merged table and spread into its
// columns from the front: merged row k ends no later than master row k + 1 begins, so no
// master row is overwritten before it is moved.
Status PlaceMasterColumns(const DataMergeInput& in, WordTable& merged) {
  const std::int64_t cm = in.master_info.AnalogChannelCount;
  const std::int64_t nm = merged.samples();
  const std::int64_t width = merged.channels();
  const std::span<std::uint8_t> bytes = merged.bytes();
  const std::size_t master_bytes = DataSectionBytes(cm, nm);
  const std::span<std::uint8_t> tail = bytes.subspan(bytes.size() - master_bytes);
  if (auto read = ReadDataSectionInto(in.master, in.master_info.HeaderBlockCount, cm, nm, tail); !read) {
    return read.error();
  }
  for (std::int64_t k = 0; k < nm; ++k) {
    // Word by word from the front: a row may overlap its own source, never one unread.
    StoredWord* to = merged.words() + k * width;
    const StoredWord* from = reinterpret_cast<const StoredWord*>(tail.data()) + k * cm;
    for (std::int64_t c = 0; c < cm; ++c) to[c] = from[c];
  }

  const std::vector<char> inverted = ReadInvertFlags(in.invert, cm, 0);
  if (!Any(inverted)) return {};
  const Fault fault = WithLayout(in.master_info.LayoutCode, [&]<int Layout>() {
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
  if (fault) return FaultError(fault, in.master, in.master_info.LayoutCode, in.sample_scale_factor);
  return {};
}

// A slave word as a value in the master's scale: decoded, negated when inverted (before
// the scaling), times the scale factor and rounded. Same-layout words never get here
// unless inverted.
template <int SlaveLayout, int MasterLayout, Scale S>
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
  const std::int64_t cm = in.master_info.AnalogChannelCount;
  const std::int64_t cs = slave.channels();
  const std::int64_t n = std::min(merged.samples(), slave.samples());
  const std::vector<char> inverted = ReadInvertFlags(in.invert, cs, kSlaveCheckOffset);
  const bool same_layout = in.master_info.LayoutCode == in.slave_info.LayoutCode;
  const double factor = in.sample_scale_factor;

  for (std::int64_t k = 0; k < n; ++k) {
    std::copy_n(&slave.at(k, 0), cs, &merged.at(k, cm));
  }
  for (std::int64_t k = n; k < merged.samples(); ++k) {
    std::memset(&merged.at(k, cm), 0, static_cast<std::size_t>(cs) * sizeof(StoredWord));
  }
  if (same_layout && !Any(inverted)) return {};

  const Fault fault = WithLayout(in.slave_info.LayoutCode, [&]<int SlaveLayout>() {
    return WithLayout(in.master_info.LayoutCode, [&]<int MasterLayout>() {
      return WithScale(in.sample_scale_factor, [&]<Scale S>() {
        for (std::int64_t c = 0; c < cs; ++c) {
          if (same_layout && !inverted[c]) continue;  // already copied as stored
          for (std::int64_t k = 0; k < n; ++k) {
            StoredWord& word = merged.at(k, cm + c);
            if (const Fault f =
                    ConvertSlaveWord<SlaveLayout, MasterLayout, S>(word, inverted[c], factor, c, k, word)) {
              return f;
            }
          }
        }
        return Fault{};
      });
    });
  });
  if (fault) return FaultError(fault, in.slave, in.master_info.LayoutCode, in.sample_scale_factor);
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
  const Fault fault = WithLayout(in.slave_info.LayoutCode, [&]<int Layout>() {
    return WithScale(in.sample_scale_factor, [&]<Scale S>() {
      for (std::size_t i = 0; i < count; ++i) {
        const StoredWord word{bytes[2 * i], bytes[2 * i + 1]};
        int value = 0;
        if (!Decode<Layout>(word, value)) {
          return Fault{Fault::Undecodable, static_cast<std::int64_t>(i) % cs, static_cast<std::int64_t>(i) / cs, 0,
                       0, word};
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
  if (fault) return FaultError(fault, in.slave, in.master_info.LayoutCode, in.sample_scale_factor);
  return reinterpret_cast<const std::int16_t*>(bytes);
}

#if defined(__SSE2__)
// Four neighbouring channels of one master sample at once, with the very operations of
// the scalar loop (double multiply, then add, then the conversion that rounds halves to
// even), so every word comes out the same. False, writing nothing, when a difference or
// a word would leave its range: the scalar loop then finds and names the fault.
template <int MasterLayout>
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
  if constexpr (MasterLayout == 80) {
    v = _mm_add_epi32(v, _mm_set1_epi32(kLayout80Offset));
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
template <int MasterLayout, bool AnyInverted, bool HardwareRounding>
Fault ResampleSlaveColumns(const std::int16_t* values, std::int64_t slave_samples,
                           std::int32_t slave_span, const SlavePositionMap& map, const std::vector<char>& inverted,
                           std::int64_t cm, std::int64_t cs, WordTable& merged) {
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
  return MakeError(ErrorKind::ValueLimit,
                   DisplayPath(file.path()) + ": " + std::to_string(samples) + " samples exceed the record of " +
                       std::to_string(static_cast<std::int64_t>(span) + 1) +
                       " samples (record length x samples per division), so it cannot be resampled");
}

Result<WordTable> MergeAligned(const DataMergeInput& in) {
  const std::int64_t cm = in.master_info.AnalogChannelCount;
  const std::int64_t cs = in.slave_info.AnalogChannelCount;
  WordTable merged(cm + cs, in.master_info.TotalSampleCount, false);
  if (auto placed = PlaceMasterColumns(in, merged); !placed) return placed.error();
  auto slave = ReadDataSection(in.slave, in.slave_info.HeaderBlockCount, cs, in.slave_info.TotalSampleCount);
  if (!slave) return slave.error();
  if (auto filled = FillAlignedSlaveColumns(in, *slave, merged); !filled) return filled.error();
  return merged;
}

Result<WordTable> MergeResampled(const DataMergeInput& in) {
  const std::int64_t cm = in.master_info.AnalogChannelCount;
  const std::int64_t cs = in.slave_info.AnalogChannelCount;
  const std::int64_t nm = in.master_info.TotalSampleCount;
  const std::int64_t ns = in.slave_info.TotalSampleCount;
  const auto slave_span = RecordSpanOf(in.slave_info, DisplayPath(in.slave.path()));
  if (!slave_span) return slave_span.error();
  const auto master_span = RecordSpanOf(in.master_info, DisplayPath(in.master.path()));
  if (!master_span) return master_span.error();
  if (auto within = CheckSamplesWithinSpan(in.slave, ns, *slave_span); !within) return within.error();
  if (auto within = CheckSamplesWithinSpan(in.master, nm, *master_span); !within) return within.error();

  const SlavePositionMap map(in.slave_info.SamplingRateHz, in.master_info.SamplingRateHz, in.slave_pretrigger,
                             in.master_pretrigger);
  auto slave = ReadDataSection(in.slave, in.slave_info.HeaderBlockCount, cs, ns);
  if (!slave) return slave.error();
  const auto values = DecodeSlaveValuesInPlace(in, *slave);
  if (!values) return values.error();

  WordTable merged(cm + cs, nm, false);
  if (auto placed = PlaceMasterColumns(in, merged); !placed) return placed.error();
  const std::vector<char> inverted = ReadInvertFlags(in.invert, cs, kSlaveCheckOffset);
  const bool hardware = HardwareRoundsHalfToEven();
  const Fault fault = WithLayout(in.master_info.LayoutCode, [&]<int Layout>() {
    const auto run = [&]<bool Inverted>() {
      return hardware ? ResampleSlaveColumns<Layout, Inverted, true>(*values, ns, *slave_span, map, inverted, cm, cs,
                                                                      merged)
                      : ResampleSlaveColumns<Layout, Inverted, false>(*values, ns, *slave_span, map, inverted, cm,
                                                                       cs, merged);
    };
    return Any(inverted) ? run.template operator()<true>() : run.template operator()<false>();
  });
  if (fault) return FaultError(fault, in.slave, in.master_info.LayoutCode, in.sample_scale_factor);
  return merged;
}

}  // namespace

bool IsAlignedCase(const DataMergeInput& input) {
  return input.master_info.SamplingRateKHz == input.slave_info.SamplingRateKHz &&
         input.master_pretrigger == input.slave_pretrigger;
}

Result<WordTable> BuildMergedData(const DataMergeInput& input) {
  return IsAlignedCase(input) ? MergeAligned(input) : MergeResampled(input);
}

}  // namespace memmerge
