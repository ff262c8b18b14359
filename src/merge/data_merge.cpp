#include "merge/data_merge.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "memfile/number_text.h"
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

// Nearest integer with halves to the even neighbour, for values well inside 32 bits.
// Truncation and its remainder are exact there, so no library call is needed.
inline int RoundHalfEvenInt(double x) {
  const int truncated = static_cast<int>(x);
  const double remainder = x - static_cast<double>(truncated);
  const int odd = truncated & 1;
  return truncated + ((remainder > 0.5) | ((remainder == 0.5) & odd)) -
         ((remainder < -0.5) | ((remainder == -0.5) & odd));
}

inline bool Fits16(int v) { return v >= -32768 && v <= 32767; }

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

// Columns 0..C_M-1: the master's words, copied as stored or negated where inverted.
Status FillMasterColumns(const DataMergeInput& in, const WordTable& master, WordTable& merged) {
  const std::int64_t cm = master.channels();
  const std::vector<char> inverted = ReadInvertFlags(in.invert, cm, 0);
  for (std::int64_t k = 0; k < master.samples(); ++k) {
    std::memcpy(&merged.at(k, 0), &master.at(k, 0), static_cast<std::size_t>(cm) * sizeof(StoredWord));
  }
  if (!Any(inverted)) return {};
  const Fault fault = WithLayout(in.master_info.LayoutCode, [&]<int Layout>() {
    for (std::int64_t k = 0; k < master.samples(); ++k) {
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
template <int SlaveLayout, int MasterLayout>
inline Fault ConvertSlaveWord(StoredWord source, bool inverted, double factor, std::int64_t c, std::int64_t k,
                              StoredWord& target) {
  int value = 0;
  if (!Decode<SlaveLayout>(source, value)) return Fault{Fault::Undecodable, c, k, 0, 0, source};
  if (inverted) {
    if (value == -32768) return Fault{Fault::CannotNegate, c, k};
    value = -value;
  }
  if constexpr (SlaveLayout != MasterLayout) {
    // A 16-bit value is exact in single precision; the product is exact in double.
    const int scaled = RoundHalfEvenInt(static_cast<double>(static_cast<float>(value)) * factor);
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
    std::memcpy(&merged.at(k, cm), &slave.at(k, 0), static_cast<std::size_t>(cs) * sizeof(StoredWord));
  }
  for (std::int64_t k = n; k < merged.samples(); ++k) {
    std::memset(&merged.at(k, cm), 0, static_cast<std::size_t>(cs) * sizeof(StoredWord));
  }
  if (same_layout && !Any(inverted)) return {};

  const Fault fault = WithLayout(in.slave_info.LayoutCode, [&]<int SlaveLayout>() {
    return WithLayout(in.master_info.LayoutCode, [&]<int MasterLayout>() {
      for (std::int64_t c = 0; c < cs; ++c) {
        if (same_layout && !inverted[c]) continue;  // already copied as stored
        for (std::int64_t k = 0; k < n; ++k) {
          StoredWord& word = merged.at(k, cm + c);
          if (const Fault f = ConvertSlaveWord<SlaveLayout, MasterLayout>(word, inverted[c], factor, c, k, word)) {
            return f;
          }
        }
      }
      return Fault{};
    });
  });
  if (fault) return FaultError(fault, in.slave, in.master_info.LayoutCode, in.sample_scale_factor);
  return {};
}

// The slave's values decoded and scaled once, sample-major so that one master sample
// reads the neighbouring slave samples of all channels from two adjacent rows.
Result<std::vector<std::int16_t>> BuildSlaveValueTable(const DataMergeInput& in, const WordTable& slave) {
  std::vector<std::int16_t> table(slave.word_count());
  const StoredWord* words = slave.words();
  const double factor = in.sample_scale_factor;
  const std::int64_t cs = slave.channels();
  const Fault fault = WithLayout(in.slave_info.LayoutCode, [&]<int Layout>() {
    for (std::size_t i = 0; i < table.size(); ++i) {
      int value = 0;
      const auto k = static_cast<std::int64_t>(i) / cs;
      const auto c = static_cast<std::int64_t>(i) % cs;
      if (!Decode<Layout>(words[i], value)) return Fault{Fault::Undecodable, c, k, 0, 0, words[i]};
      if (factor != 1.0) {
        // A 16-bit value is exact in single precision; the product is exact in double.
        const int scaled = RoundHalfEvenInt(static_cast<double>(static_cast<float>(value)) * factor);
        if (!Fits16(scaled)) return Fault{Fault::ScaledTooLarge, c, k, value};
        value = scaled;
      }
      table[i] = static_cast<std::int16_t>(value);
    }
    return Fault{};
  });
  if (fault) return FaultError(fault, in.slave, in.master_info.LayoutCode, in.sample_scale_factor);
  return table;
}

// Resampling case: every master sample's position on the slave axis, the slave value
// there by linear interpolation, 0 outside the slave's record.
template <int MasterLayout, bool AnyInverted>
Fault ResampleSlaveColumns(const std::vector<std::int16_t>& values, std::int64_t slave_samples,
                           std::int32_t slave_span, const std::vector<float>& map, const std::vector<char>& inverted,
                           std::int64_t cm, std::int64_t cs, WordTable& merged) {
  StoredWord fill{};
  Encode<MasterLayout>(0, fill);
  const double last = slave_span;
  // Slave samples from N_S up to the span read as 0: the table stands for a full record.
  const std::vector<std::int16_t> zero_row(static_cast<std::size_t>(cs), 0);
  const auto row = [&](std::int64_t j) { return j < slave_samples ? values.data() + j * cs : zero_row.data(); };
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
    const float x = map[static_cast<std::size_t>(k)];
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
    for (std::int64_t c = 0; c < cs; ++c) {
      const int d = y1[c] - y0[c];
      if (!Fits16(d)) return Fault{Fault::DifferenceTooLarge, c, k, y1[c], y0[c], {}, true};
      // d and y0 are exact in single precision, so widening them straight to double is
      // the same as widening through single. The value lies between y0 and y1.
      const int v = RoundHalfEvenInt(f * static_cast<double>(d) + static_cast<double>(y0[c]));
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
  const std::int64_t nm = in.master_info.TotalSampleCount;
  WordTable merged;
  {
    auto master = ReadDataSection(in.master, in.master_info.HeaderBlockCount, cm, nm);
    if (!master) return master.error();
    merged = WordTable(cm + cs, nm, false);
    if (auto filled = FillMasterColumns(in, *master, merged); !filled) return filled.error();
  }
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

  // Only the map entries of the master's samples are ever used.
  const std::vector<float> map = BuildSlavePositionMap(in.slave_info.SamplingRateHz, in.master_info.SamplingRateHz,
                                                       in.slave_pretrigger, in.master_pretrigger, nm);
  std::vector<std::int16_t> values;
  {
    auto slave = ReadDataSection(in.slave, in.slave_info.HeaderBlockCount, cs, ns);
    if (!slave) return slave.error();
    auto table = BuildSlaveValueTable(in, *slave);
    if (!table) return table.error();
    values = std::move(*table);
  }
  WordTable merged;
  {
    auto master = ReadDataSection(in.master, in.master_info.HeaderBlockCount, cm, nm);
    if (!master) return master.error();
    merged = WordTable(cm + cs, nm, false);
    if (auto filled = FillMasterColumns(in, *master, merged); !filled) return filled.error();
  }
  const std::vector<char> inverted = ReadInvertFlags(in.invert, cs, kSlaveCheckOffset);
  const Fault fault = WithLayout(in.master_info.LayoutCode, [&]<int Layout>() {
    return Any(inverted) ? ResampleSlaveColumns<Layout, true>(values, ns, *slave_span, map, inverted, cm, cs, merged)
                         : ResampleSlaveColumns<Layout, false>(values, ns, *slave_span, map, inverted, cm, cs, merged);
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
