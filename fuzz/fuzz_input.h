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

/// An export input: one byte of ExportOption flags, one choosing the format, one each
/// for --from and --to, one choosing the channels (ExportChannelChoice bits), then the
/// recording's bytes.
enum ExportOption : std::uint8_t {
  kExportCounts = 1 << 0,   // --counts
  kExportFrom = 1 << 1,     // --from, at the sample its byte picks
  kExportTo = 1 << 2,       // --to, likewise
  kExportStream = 1 << 3,   // CSV to standard output, compared with the file
  kExportEarlier = 1 << 4,  // an older file already stands at the output path
  kExportMatV73 = 1 << 5,   // a MAT file as version 7.3 however short
};

/// Bits 0..5 pick the data section's channels 1 to 6 in that order (none: every
/// channel); bit 6 adds a label the recording lacks, bit 7 names the first pick twice.
enum ExportChannelChoice : std::uint8_t {
  kExportMissingLabel = 1 << 6,
  kExportTwice = 1 << 7,
};

struct ExportParts {
  std::uint8_t options = 0;
  std::uint8_t format = 0;  // bits 0-1: the format, modulo the formats; 2-7: rows a block in 16s (0: default)
  std::uint8_t from = 0;    // a signed place in the record: see the export entry
  std::uint8_t to = 0;
  std::uint8_t channels = 0;
  std::span<const std::uint8_t> recording;
};

ExportParts SplitExportInput(std::span<const std::uint8_t> data);
Bytes ExportInput(const ExportParts& choices, const Bytes& recording);

}  // namespace memmerge::fuzz
