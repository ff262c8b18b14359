#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace memmerge::fuzz {

/// The entry of one fuzz target. It takes any bytes, must neither crash nor hang, and
/// returns an empty text when every check on the result held, else what went wrong.
/// The libFuzzer programs abort on a non-empty text; the test suite replays the kept
/// inputs of tests/fuzz_regressions through the same functions.
using FuzzEntry = std::string (*)(std::span<const std::uint8_t> data);

/// The recording header of a file's first 17 blocks (ParseRecordingHeader) and the
/// identity of its first 108 bytes (IdentifyHeader): both must agree, and a usable
/// recording must carry every value the merge parses back.
std::string FuzzHeader(std::span<const std::uint8_t> data);

/// A directory holding the fuzzed files (CatalogueInput): the catalogue must list each
/// once, sorted, stamped exactly when its header is recognised, and change nothing;
/// `memmerge info` and `memmerge catalogue` must end with a status and a message.
std::string FuzzCatalogue(std::span<const std::uint8_t> data);

/// A whole merge run over a fuzzed master and slave (PairInput) that the walk pairs:
/// the pair merges or fails, never both; a merged output matches what the sources'
/// headers say and the plain reference merge; a failure leaves no file behind and an
/// earlier output unchanged; a source is deleted only when its output is in place.
std::string FuzzPairMerge(std::span<const std::uint8_t> data);

/// An export of a fuzzed recording (ExportInput) to one format, with the time window,
/// the channels, --counts and standard output chosen by the input: it writes a complete
/// file or fails with a reason and leaves nothing (an earlier file unchanged), never
/// both; a CSV holds the rows and columns it reports, finite numbers, times rising within
/// the window, whole decoded values with --counts; on standard output the same bytes.
std::string FuzzExport(std::span<const std::uint8_t> data);

struct FuzzTarget {
  const char* name;  // also the folder of its kept inputs and of its corpus
  FuzzEntry entry;
};

inline constexpr FuzzTarget kFuzzTargets[] = {
    {"header", &FuzzHeader},
    {"catalogue", &FuzzCatalogue},
    {"pair_merge", &FuzzPairMerge},
    {"export", &FuzzExport},
};

}  // namespace memmerge::fuzz
