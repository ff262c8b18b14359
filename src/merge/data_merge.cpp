#include "merge/data_merge.h"

#include <algorithm>
#include <array>
#include <cstdio>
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

std::string WordText(StoredWord word) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%02X%02X", word.b0, word.b1);
  return text;
}

// Names a place in a source or in the merged record for a value-limit message.
std::string Place(const ReadOnlyFile& file, std::int64_t channel, std::int64_t sample) {
  return DisplayPath(file.path()) + ": channel " + std::to_string(channel + 1) + " sample " + std::to_string(sample);
}

Error ValueLimit(std::string message) { return MakeError(ErrorKind::ValueLimit, std::move(message)); }

// Decoding and encoding by layout code, with the overflow of layout 80 as an error.
struct WordCodec {
  std::int16_t layout;

  bool Decode(StoredWord word, int& value) const {
    if (layout == 80) {
      const auto decoded = DecodeWord80(word);
      if (!decoded) return false;
      value = *decoded;
      return true;
    }
    value = DecodeWord41(word);
    return true;
  }

  bool Encode(int value, StoredWord& word) const {
    if (layout == 80) {
      const auto encoded = EncodeWord80(value);
      if (!encoded) return false;
      word = *encoded;
      return true;
    }
    if (value < -32768 || value > 32767) return false;
    word = EncodeWord41(static_cast<std::int16_t>(value));
    return true;
  }

  StoredWord Zero() const { return layout == 80 ? StoredWord{0x20, 0x00} : StoredWord{0x00, 0x00}; }
};

std::string Undecodable(const ReadOnlyFile& file, std::int64_t c, std::int64_t k, StoredWord word) {
  return Place(file, c, k) + ": word " + WordText(word) + " is not an MR8880 sample word";
}

std::string CannotNegate(const std::string& place) { return place + ": value -32768 cannot be inverted"; }

std::string Unencodable(const std::string& place, int value, std::int16_t layout) {
  return place + ": value " + std::to_string(value) + " does not fit a " +
         (layout == 80 ? "MR8880 sample word (-8192..24575)" : "16-bit sample word");
}

// The invert flags of one side's channels, read in channel order as each is processed.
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
  if (!Any(inverted)) {
    for (std::int64_t k = 0; k < master.samples(); ++k) {
      std::memcpy(&merged.at(k, 0), &master.at(k, 0), static_cast<std::size_t>(cm) * sizeof(StoredWord));
    }
    return {};
  }
  const WordCodec codec{in.master_info.LayoutCode};
  for (std::int64_t k = 0; k < master.samples(); ++k) {
    const StoredWord* source = &master.at(k, 0);
    StoredWord* target = &merged.at(k, 0);
    for (std::int64_t c = 0; c < cm; ++c) {
      if (!inverted[c]) {
        target[c] = source[c];
        continue;
      }
      int value = 0;
      if (!codec.Decode(source[c], value)) return ValueLimit(Undecodable(in.master, c, k, source[c]));
      if (value == -32768) return ValueLimit(CannotNegate(Place(in.master, c, k)));
      if (!codec.Encode(-value, target[c])) {
        return ValueLimit(Unencodable(Place(in.master, c, k), -value, codec.layout));
      }
    }
  }
  return {};
}

// Aligned case: slave sample k is master sample k; the rest of the slave columns stay
// 0x0000 in either layout.
Status FillAlignedSlaveColumns(const DataMergeInput& in, const WordTable& slave, WordTable& merged) {
  const std::int64_t cm = in.master_info.AnalogChannelCount;
  const std::int64_t cs = slave.channels();
  const std::int64_t n = std::min(merged.samples(), slave.samples());
  const std::vector<char> inverted = ReadInvertFlags(in.invert, cs, kSlaveCheckOffset);
  const WordCodec master_codec{in.master_info.LayoutCode};
  const WordCodec slave_codec{in.slave_info.LayoutCode};
  const bool same_layout = master_codec.layout == slave_codec.layout;
  const double factor = in.sample_scale_factor;

  if (same_layout && !Any(inverted)) {
    for (std::int64_t k = 0; k < n; ++k) {
      std::memcpy(&merged.at(k, cm), &slave.at(k, 0), static_cast<std::size_t>(cs) * sizeof(StoredWord));
    }
  } else {
    for (std::int64_t k = 0; k < n; ++k) {
      const StoredWord* source = &slave.at(k, 0);
      StoredWord* target = &merged.at(k, cm);
      for (std::int64_t c = 0; c < cs; ++c) {
        if (same_layout && !inverted[c]) {
          target[c] = source[c];
          continue;
        }
        int value = 0;
        if (!slave_codec.Decode(source[c], value)) return ValueLimit(Undecodable(in.slave, c, k, source[c]));
        if (inverted[c]) {
          if (value == -32768) return ValueLimit(CannotNegate(Place(in.slave, c, k)));
          value = -value;  // the negation comes before the scaling
        }
        if (!same_layout) {
          const auto scaled =
              RoundHalfEvenTo<std::int16_t>(static_cast<double>(static_cast<float>(value)) * factor);
          if (!scaled) {
            return ValueLimit(Place(in.slave, c, k) + ": value " + std::to_string(value) + " times " +
                              NumberText(in.sample_scale_factor) + " does not fit 16 bits");
          }
          value = *scaled;
        }
        if (!master_codec.Encode(value, target[c])) {
          return ValueLimit(Unencodable(Place(in.slave, c, k), value, master_codec.layout));
        }
      }
    }
  }
  for (std::int64_t k = n; k < merged.samples(); ++k) {
    std::memset(&merged.at(k, cm), 0, static_cast<std::size_t>(cs) * sizeof(StoredWord));
  }
  return {};
}

// The slave's values decoded and scaled once, sample-major so that one master sample
// reads the neighbouring slave samples of all channels from two adjacent rows.
Result<std::vector<std::int16_t>> BuildSlaveValueTable(const DataMergeInput& in, const WordTable& slave) {
  const WordCodec codec{in.slave_info.LayoutCode};
  const double factor = in.sample_scale_factor;
  std::vector<std::int16_t> table(slave.word_count());
  const StoredWord* words = slave.words();
  for (std::size_t i = 0; i < table.size(); ++i) {
    int value = 0;
    if (!codec.Decode(words[i], value)) {
      const auto k = static_cast<std::int64_t>(i) / slave.channels();
      return ValueLimit(Undecodable(in.slave, static_cast<std::int64_t>(i) % slave.channels(), k, words[i]));
    }
    const auto scaled = RoundHalfEvenTo<std::int16_t>(static_cast<double>(static_cast<float>(value)) * factor);
    if (!scaled) {
      const auto k = static_cast<std::int64_t>(i) / slave.channels();
      return ValueLimit(Place(in.slave, static_cast<std::int64_t>(i) % slave.channels(), k) + ": value " +
                        std::to_string(value) + " times " + NumberText(in.sample_scale_factor) +
                        " does not fit 16 bits");
    }
    table[i] = *scaled;
  }
  return table;
}

// Resampling case: every master sample's position on the slave axis, the slave value
// there by linear interpolation, 0 outside the slave's record.
Status FillResampledSlaveColumns(const DataMergeInput& in, const std::vector<std::int16_t>& values,
                                 std::int64_t slave_samples, std::int32_t slave_span, const std::vector<float>& map,
                                 WordTable& merged) {
  const std::int64_t cm = in.master_info.AnalogChannelCount;
  const std::int64_t cs = in.slave_info.AnalogChannelCount;
  const std::vector<char> inverted = ReadInvertFlags(in.invert, cs, kSlaveCheckOffset);
  const WordCodec codec{in.master_info.LayoutCode};
  const StoredWord fill = codec.Zero();
  const double last = slave_span;
  // Slave samples from N_S up to the span read as 0: the table covers a full record.
  const std::vector<std::int16_t> zero_row(static_cast<std::size_t>(cs), 0);
  const auto row = [&](std::int64_t j) {
    return j < slave_samples ? values.data() + j * cs : zero_row.data();
  };
  const auto merged_place = [&](std::int64_t c, std::int64_t k) {
    return DisplayPath(in.slave.path()) + ": channel " + std::to_string(c + 1) + " at master sample " +
           std::to_string(k);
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
        int v = y[c];
        if (inverted[c]) {
          if (v == -32768) return ValueLimit(CannotNegate(merged_place(c, k)));
          v = -v;
        }
        if (!codec.Encode(v, target[c])) return ValueLimit(Unencodable(merged_place(c, k), v, codec.layout));
      }
      continue;
    }
    const auto i = static_cast<std::int64_t>(x);  // x >= 0: truncation is the integer part
    const double f = static_cast<double>(x) - static_cast<double>(i);
    const std::int16_t* y0 = row(i);
    const std::int16_t* y1 = row(i + 1);
    for (std::int64_t c = 0; c < cs; ++c) {
      const int d = y1[c] - y0[c];
      if (d < -32768 || d > 32767) {
        return ValueLimit(merged_place(c, k) + ": difference " + std::to_string(y1[c]) + " - " +
                          std::to_string(y0[c]) + " of neighbouring slave values does not fit 16 bits");
      }
      const double interpolated =
          f * static_cast<double>(static_cast<float>(d)) + static_cast<double>(static_cast<float>(y0[c]));
      const auto rounded = RoundHalfEvenTo<std::int16_t>(interpolated);
      int v = rounded.value_or(0);  // lies between two 16-bit values, so it always fits
      if (inverted[c]) {
        if (v == -32768) return ValueLimit(CannotNegate(merged_place(c, k)));
        v = -v;
      }
      if (!codec.Encode(v, target[c])) return ValueLimit(Unencodable(merged_place(c, k), v, codec.layout));
    }
  }
  return {};
}

Status CheckSamplesWithinSpan(const ReadOnlyFile& file, std::int64_t samples, std::int32_t span) {
  if (samples <= static_cast<std::int64_t>(span) + 1) return {};
  return ValueLimit(DisplayPath(file.path()) + ": " + std::to_string(samples) +
                    " samples exceed the record of " + std::to_string(static_cast<std::int64_t>(span) + 1) +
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
  if (auto filled = FillResampledSlaveColumns(in, values, ns, *slave_span, map, merged); !filled) {
    return filled.error();
  }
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
