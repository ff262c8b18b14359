#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace memmerge::fuzz {

using Bytes = std::vector<std::uint8_t>;

/// Sizes beyond which an input is not tried: a merge builds its output in memory, and a
/// fuzzer that spends its time on megabytes finds nothing more.
inline constexpr std::size_t kMaxInputBytes = 1 << 20;

/// The files of a catalogue input follow each other, each ended by this marker; the
/// last one needs none. At most kMaxCatalogueFiles are taken.
inline constexpr std::string_view kFileSeparator = "\n--memmerge-next-file--\n";
inline constexpr std::size_t kMaxCatalogueFiles = 8;

std::vector<std::span<const std::uint8_t>> SplitCatalogueInput(std::span<const std::uint8_t> data);
Bytes CatalogueInput(const std::vector<Bytes>& files);

/// A pair input: one byte of PairOption flags, the master's length as three bytes
/// (least significant first, cut to what follows), the master's bytes, then the slave's.
enum PairOption : std::uint8_t {
  kDeleteSources = 1 << 0,
  kInvertMasterFirst = 1 << 1,  // the invert box of the master's first channel row
  kInvertSlaveLast = 1 << 2,    // the invert box of the slave's second channel row
  kEarlierOutput = 1 << 3,      // an older file already stands at the output path
};

struct PairParts {
  std::uint8_t options = 0;
  std::span<const std::uint8_t> master;
  std::span<const std::uint8_t> slave;
};

PairParts SplitPairInput(std::span<const std::uint8_t> data);
Bytes PairInput(std::uint8_t options, const Bytes& master, const Bytes& slave);

}  // namespace memmerge::fuzz
