#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/file_io.h"
#include "base/result.h"
#include "memfile/mem_writer.h"
#include "memfile/recording_header.h"
#include "memfile/word_format.h"
#include "merge/data_merge.h"
#include "merge/pair_merge.h"
#include "support/temp_dir.h"

namespace memmerge::testing {

/// A recording of the given model whose channel c holds values[c][k]; time base and
/// pre-trigger from the arguments.
RecordingSpec Recording(const std::string& model, const std::vector<std::vector<int>>& values,
                        const std::string& samples_per_div = "100", const std::string& record_length_div = "1",
                        const std::string& pretrigger_percent = "0", const std::string& time_per_div = "1ms");

/// A recording whose data section is given word by word (sample-major), for words that
/// no value encodes.
RecordingSpec RawRecording(const std::string& model, int channels, const std::vector<StoredWord>& words);

/// Master and slave written into a temporary directory and merged there.
class PairFixture {
 public:
  PairFixture(const RecordingSpec& master, const RecordingSpec& slave);

  /// Merges with the given invert boxes checked (0..15 master rows, 16..31 slave rows),
  /// in chunks of the given rows (the default chunks when empty).
  Result<PairMerged> Merge(const std::vector<int>& inverted = {}, std::optional<ChunkRows> rows = std::nullopt);
  /// Merges with the slave placed by the resampling and the correction given.
  Result<PairMerged> MergePlaced(Resampling resampling, std::optional<TimeCorrection> correction,
                                 std::optional<ChunkRows> rows = std::nullopt, const std::vector<int>& inverted = {});

  const RecordingHeader& master_header() const { return master_header_; }
  const RecordingHeader& slave_header() const { return slave_header_; }
  std::filesystem::path output_path() const { return dir_ / "out.mem"; }
  std::vector<std::uint8_t> OutputBytes() const;
  /// The merged data section's words, sample-major, starting at the block the merged
  /// header's F1 names.
  std::vector<StoredWord> OutputWords() const;
  /// Column c of the merged data section.
  std::vector<StoredWord> OutputColumn(int c) const;
  int output_channels() const { return master_header_.AnalogChannelCount() + slave_header_.AnalogChannelCount(); }
  const TempDir& dir() const { return dir_; }

 private:
  TempDir dir_;
  RecordingHeader master_header_;
  RecordingHeader slave_header_;
};

/// A pair on disk opened as the data merge reads it, no channel inverted.
struct OpenPair {
  OpenPair(const RecordingSpec& master, const RecordingSpec& slave);

  PairFixture pair;
  ReadOnlyFile master_file;
  ReadOnlyFile slave_file;
  DataMergeInput input;
};

/// The stored word of a value in a layout (41 or 80).
StoredWord Word(int layout, int value);

/// A 64-bit FNV-1a digest, to pin merged bytes.
std::uint64_t Fnv1a(const std::vector<std::uint8_t>& bytes);

}  // namespace memmerge::testing
