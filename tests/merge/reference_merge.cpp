/*
 * Builds the expected output of one master and slave data merge the plain way, so tests can
 * compare a faster merge against it. ReferenceInputOf reads both headers and data sections into a
 * ReferenceInput. ReferenceMerge then fills master-sample rows: the master's columns come first,
 * followed by the slave's. Master columns are copied or negated. Slave columns are copied row for
 * row when the pair is aligned; otherwise they are decoded and scaled once into a full table, then
 * linearly interpolated at positions from a sample-index map. A value that cannot be decoded,
 * negated, encoded or kept within 16 bits makes the whole result empty.
 */
#include "reference_merge.h"

#include <algorithm>
#include <cmath>

#include "memfile/header_block.h"
#include "memfile/record_values.h"
#include "memfile/shown_values.h"
#include "merge/slave_time_map.h"

namespace memmerge::testing {
namespace {

// Returns DecodeWord's result for the layout code unchanged; an empty result becomes an empty
// merge in ReferenceMerge.
std::optional<int> Decode(int layout, StoredWord w) { return DecodeWord(static_cast<WordFormat>(layout), w); }

std::optional<StoredWord> Encode(int layout, int v) { return EncodeWord(static_cast<WordFormat>(layout), v); }

// Nearest, halves to even, into 16 bits.
std::optional<int> Round16(double x) {
  const double r = std::nearbyint(x);  // the default rounding mode rounds halves to even
  // A result outside the signed 16-bit range, such as 40000.0 after scaling, is refused rather
  // than clipped, and the caller's merge becomes empty.
  if (r < -32768 || r > 32767) return std::nullopt;
  return static_cast<int>(r);
}

std::optional<int> Negate(int v) {
  // -32768 has no positive 16-bit counterpart, so it is the one value that cannot be negated.
  if (v == -32768) return std::nullopt;
  return -v;
}

}  // namespace

// Word i is the two bytes at offset + 2i, kept in file order. The span must therefore hold at
// least offset + 2 × count bytes.
std::vector<StoredWord> WordsAt(std::span<const std::uint8_t> bytes, std::uint64_t offset, std::uint64_t count) {
  std::vector<StoredWord> words;
  words.reserve(count);
  for (std::uint64_t i = 0; i < count; ++i) {
    const std::uint64_t at = offset + 2 * i;
    words.push_back({bytes[at], bytes[at + 1]});
  }
  return words;
}

ReferenceInput ReferenceInputOf(const RecordingHeader& m, const RecordingHeader& s,
                                std::span<const std::uint8_t> master_bytes, std::span<const std::uint8_t> slave_bytes,
                                const std::vector<bool>& inverted) {
  ReferenceInput in;
  in.master_layout = m.LayoutCode();
  in.slave_layout = s.LayoutCode();
  in.master_channels = m.AnalogChannelCount();
  in.slave_channels = s.AnalogChannelCount();
  in.master_samples = m.TotalSampleCount;
  in.slave_samples = s.TotalSampleCount;
  // Each data section starts after its header blocks and holds channels × samples words,
  // sample-major. The product is formed in 64 bits.
  in.master_words = WordsAt(master_bytes, BlockOffset(m.HeaderBlockCount),
                            static_cast<std::uint64_t>(in.master_channels) * in.master_samples);
  in.slave_words = WordsAt(slave_bytes, BlockOffset(s.HeaderBlockCount),
                           static_cast<std::uint64_t>(in.slave_channels) * in.slave_samples);
  // Both headers must yield a pre-trigger count, since the results are dereferenced directly.
  in.master_pretrigger = *PretriggerSamplesOf(m, "master");
  in.slave_pretrigger = *PretriggerSamplesOf(s, "slave");
  // Aligned means the same shown sampling rate and the same pre-trigger, so slave sample k falls
  // on master sample k and no resampling is needed.
  in.aligned = SameSamplingRateShown(m, s) && in.master_pretrigger == in.slave_pretrigger;
  // A span that cannot be derived becomes 0. On an unaligned pair, ReferenceMerge then refuses any
  // side with more than one sample.
  in.master_span = RecordSpanOf(m, "master").has_value() ? *RecordSpanOf(m, "master") : 0;
  in.slave_span = RecordSpanOf(s, "slave").has_value() ? *RecordSpanOf(s, "slave") : 0;
  in.master_rate_hz = m.SamplingRateHz;
  in.slave_rate_hz = s.SamplingRateHz;
  in.factor = SampleScaleFactorFor(m.Format, s.Format);
  in.inverted = inverted;
  return in;
}

std::optional<std::vector<StoredWord>> ReferenceMerge(const ReferenceInput& in) {
  // Row k holds the cm master columns, then the cs slave columns, so slave column c of row k sits
  // at k × width + cm + c.
  const int cm = in.master_channels, cs = in.slave_channels, width = cm + cs;
  const std::int64_t nm = in.master_samples, ns = in.slave_samples;
  // Rows follow the master's sample count; any cell not written below keeps this zero-initialised
  // word.
  std::vector<StoredWord> merged(static_cast<std::size_t>(nm * width), StoredWord{0, 0});

  std::vector<std::vector<int>> table;  // [c][j], j = 0..L_S
  std::vector<float> map;
  if (!in.aligned) {
    // The table and map are sized from the spans. A side with more samples than its span plus one
    // cannot be placed, so the merge is empty.
    if (ns > in.slave_span + 1 || nm > in.master_span + 1) return std::nullopt;
    // table[c][j] holds slave channel c's sample j already scaled by the factor; entries past the
    // last slave sample stay 0.
    table.assign(cs, std::vector<int>(in.slave_span + 1, 0));
    map.assign(in.master_span + 1, 0.0f);
    // map[k] is the slave position matching master sample k, with the triggers made to coincide.
    // Example: slave pre-trigger 10, master pre-trigger 5, rates 2000 and 1000 Hz give map[0] = 10
    // − 2000 × 5 / 1000 = 0.
    map[0] = static_cast<float>(static_cast<double>(in.slave_pretrigger) -
                                static_cast<double>(in.slave_rate_hz) * static_cast<double>(in.master_pretrigger) /
                                    static_cast<double>(in.master_rate_hz));
    // Later positions step by the rate ratio from the float-rounded map[0]. With rates 2000 and
    // 1000 Hz and map[0] = 0, map[3] = 6.
    for (double k = 1; k <= in.master_span; k += 1) {
      map[static_cast<std::size_t>(k)] =
          static_cast<float>(static_cast<double>(in.slave_rate_hz) * k / static_cast<double>(in.master_rate_hz) +
                             static_cast<double>(map[0]));
    }
    for (std::int64_t j = 0; j < ns; ++j) {
      for (int c = 0; c < cs; ++c) {
        const auto v = Decode(in.slave_layout, in.slave_words[j * cs + c]);
        if (!v) return std::nullopt;
        // Each value passes through float before the double multiply and is rounded halves to
        // even. A scaled value outside 16 bits empties the merge.
        const auto scaled = Round16(static_cast<double>(static_cast<float>(*v)) * static_cast<double>(in.factor));
        if (!scaled) return std::nullopt;
        table[c][j] = *scaled;
      }
    }
  }

  for (int c = 0; c < cm; ++c) {
    for (std::int64_t k = 0; k < nm; ++k) {
      const StoredWord w = in.master_words[k * cm + c];
      // Uninverted master words are copied byte for byte, without decoding.
      if (!in.inverted[c]) {
        merged[k * width + c] = w;
        continue;
      }
      // An inverted master word is decoded, negated and re-encoded in the same layout.
      const auto v = Decode(in.master_layout, w);
      if (!v) return std::nullopt;
      const auto negated = Negate(*v);
      if (!negated) return std::nullopt;
      const auto encoded = Encode(in.master_layout, *negated);
      if (!encoded) return std::nullopt;
      merged[k * width + c] = *encoded;
    }
  }

  if (in.aligned) {
    // Aligned slave data fill only the first min(nm, ns) rows. A shorter slave leaves the
    // remaining rows at the zero-initialised word.
    const std::int64_t n = std::min(nm, ns);
    for (int c = 0; c < cs; ++c) {
      // Slave channel c uses box 16 + c, while master channels use boxes 0 onward.
      const bool inv = in.inverted[16 + c];
      for (std::int64_t k = 0; k < n; ++k) {
        const StoredWord w = in.slave_words[k * cs + c];
        StoredWord out;
        // With equal layouts the factor is not applied, so a word is either copied raw or only
        // negated.
        if (in.master_layout == in.slave_layout) {
          if (!inv) {
            out = w;
          } else {
            const auto v = Decode(in.slave_layout, w);
            if (!v) return std::nullopt;
            const auto negated = Negate(*v);
            if (!negated) return std::nullopt;
            const auto encoded = Encode(in.master_layout, *negated);
            if (!encoded) return std::nullopt;
            out = *encoded;
          }
        } else {
          // Across layouts the sign is flipped before scaling, whereas the resampled path below
          // flips it after interpolating.
          auto v = Decode(in.slave_layout, w);
          if (!v) return std::nullopt;
          int value = *v;
          if (inv) {
            const auto negated = Negate(value);
            if (!negated) return std::nullopt;
            value = *negated;
          }
          const auto scaled = Round16(static_cast<double>(static_cast<float>(value)) * static_cast<double>(in.factor));
          if (!scaled) return std::nullopt;
          const auto encoded = Encode(in.master_layout, *scaled);
          if (!encoded) return std::nullopt;
          out = *encoded;
        }
        merged[k * width + cm + c] = out;
      }
    }
    return merged;
  }

  for (int c = 0; c < cs; ++c) {
    const bool inv = in.inverted[16 + c];
    for (std::int64_t k = 0; k < nm; ++k) {
      // x is this master row's slave position. Positions before the first or after the last slave
      // sample encode the value 0 in the master's layout.
      const float x = map[k];
      std::optional<StoredWord> word;
      if (x < 0 || static_cast<double>(x) > in.slave_span) {
        word = Encode(in.master_layout, 0);
      } else {
        int v;
        // A position exactly on the last sample reads it directly, since interpolating would read
        // table index slave_span + 1, past the end.
        if (static_cast<double>(x) == in.slave_span) {
          v = table[c][in.slave_span];
        } else {
          // Interpolates linearly between neighbours i and i + 1 with weight f. Example: y0 = 100,
          // y1 = 101 at x = 2.5 gives 100.5, which rounds to the even 100; with y1 = 103 it gives
          // 101.5, which rounds to 102.
          const double i = std::floor(static_cast<double>(x));
          const double f = static_cast<double>(x) - i;
          const int y0 = table[c][static_cast<std::size_t>(i)];
          const int y1 = table[c][static_cast<std::size_t>(i) + 1];
          const int d = y1 - y0;
          // The difference of two 16-bit values can exceed 16 bits. If it does, the merge is
          // empty.
          if (d < -32768 || d > 32767) return std::nullopt;
          const auto r =
              Round16(f * static_cast<double>(static_cast<float>(d)) + static_cast<double>(static_cast<float>(y0)));
          if (!r) return std::nullopt;
          v = *r;
        }
        // Inversion applies to the interpolated value, and the result is then encoded in the
        // master's layout.
        if (inv) {
          const auto negated = Negate(v);
          if (!negated) return std::nullopt;
          v = *negated;
        }
        word = Encode(in.master_layout, v);
      }
      if (!word) return std::nullopt;
      merged[k * width + cm + c] = *word;
    }
  }
  return merged;
}

}  // namespace memmerge::testing
