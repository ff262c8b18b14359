/*
 * Builds merge inputs for tests from RecordingSpec values and reads the merged file back as stored
 * words. PairFixture writes master.mem and slave.mem into its own directory and reads both headers
 * once at construction. Each Merge or MergePlaced call splits the flat inverted list into per-side
 * channel sets and hands a PairRequest to detail::MergePairInChunks. OutputWords skips the header
 * blocks and OutputColumn steps through the words by the output channel count, so a merge must
 * have run before either is read. OpenPair opens the two written files directly so tests can drive
 * the merge input by hand.
 */
#include "merge_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

#include "memfile/header_block.h"
#include "memfile/number_text.h"
#include "memfile/record_values.h"
#include "merge/slave_time_map.h"

namespace memmerge::testing {

// Each inner vector holds one channel's samples in order, so {{1,2,3},{4,5,6}} gives two channels
// of three samples, and the lambda keeps its own copy of values.
RecordingSpec Recording(const std::string& model, const std::vector<std::vector<int>>& values,
                        const std::string& samples_per_div, const std::string& record_length_div,
                        const std::string& pretrigger_percent, const std::string& time_per_div) {
  RecordingSpec spec;
  spec.model = model;
  spec.samples_per_div = samples_per_div;
  spec.record_length_div = record_length_div;
  spec.pretrigger_percent = pretrigger_percent;
  spec.time_per_div = time_per_div;
  spec.channels.clear();
  for (std::size_t c = 0; c < values.size(); ++c) spec.channels.push_back({.slot = static_cast<int>(c)});
  // With no channels the sample count is zero, and values[0] is never read.
  spec.samples = values.empty() ? 0 : static_cast<std::int64_t>(values[0].size());
  spec.value = [values](std::int64_t k, int c) { return values[c][k]; };
  return spec;
}

// Stores the given words verbatim as raw_data, b0 then b1, instead of encoding values; samples is
// words.size()/channels rounded down, so 7 words over 2 channels gives 3 samples.
RecordingSpec RawRecording(const std::string& model, int channels, const std::vector<StoredWord>& words) {
  RecordingSpec spec;
  spec.model = model;
  spec.channels.clear();
  for (int c = 0; c < channels; ++c) spec.channels.push_back({.slot = c});
  spec.samples = static_cast<std::int64_t>(words.size()) / channels;
  std::vector<std::uint8_t> raw;
  for (const auto& w : words) {
    raw.push_back(w.b0);
    raw.push_back(w.b1);
  }
  spec.raw_data = raw;
  return spec;
}

PairFixture::PairFixture(const RecordingSpec& master, const RecordingSpec& slave) {
  if (!WriteRecording(dir_ / "master.mem", master) || !WriteRecording(dir_ / "slave.mem", slave)) {
    throw std::runtime_error("cannot write the fixture");
  }
  auto master_read = ReadRecordingHeader(dir_ / "master.mem");
  auto slave_read = ReadRecordingHeader(dir_ / "slave.mem");
  if (!master_read) throw std::runtime_error(EnglishText(master_read.error()));
  if (!slave_read) throw std::runtime_error(EnglishText(slave_read.error()));
  // The headers are read once here and reused by every later merge on this fixture.
  master_header_ = std::move(*master_read);
  slave_header_ = std::move(*slave_read);
}

Result<PairMerged> PairFixture::Merge(const std::vector<int>& inverted, std::optional<ChunkRows> rows) {
  ChannelSet master_inverted, slave_inverted;
  // An index of 16 or more goes to the slave set, reduced mod 16, so {1, 18} inverts master
  // channel 1 and slave channel 2.
  for (int index : inverted) (index < 16 ? master_inverted : slave_inverted).set(static_cast<std::size_t>(index % 16));
  const PairRequest request{dir_ / "master.mem", dir_ / "slave.mem", output_path(), master_header_,
                            slave_header_,       master_inverted,    slave_inverted};
  return detail::MergePairInChunks(request, rows);
}

Result<PairMerged> PairFixture::MergePlaced(Resampling resampling, std::optional<TimeCorrection> correction,
                                            std::optional<ChunkRows> rows, const std::vector<int>& inverted) {
  ChannelSet master_inverted, slave_inverted;
  for (int index : inverted) (index < 16 ? master_inverted : slave_inverted).set(static_cast<std::size_t>(index % 16));
  PairRequest request{dir_ / "master.mem", dir_ / "slave.mem", output_path(), master_header_,
                      slave_header_,       master_inverted,    slave_inverted};
  // Unlike Merge, this request also carries a resampling choice and an optional time correction.
  request.resampling = resampling;
  request.correction = correction;
  return detail::MergePairInChunks(request, rows);
}

std::vector<std::uint8_t> PairFixture::OutputBytes() const { return ReadBytes(output_path()); }

std::vector<StoredWord> PairFixture::OutputWords() const {
  const auto bytes = OutputBytes();
  // Header field 1 gives the header block count, so data starts at blocks × kBlockSize, and the i
  // + 1 bound drops a trailing odd byte.
  const auto blocks = HeaderBlockCountOf(HeaderField(bytes, 1));
  std::vector<StoredWord> words;
  for (std::size_t i = static_cast<std::size_t>(*blocks) * kBlockSize; i + 1 < bytes.size(); i += 2) {
    words.push_back({bytes[i], bytes[i + 1]});
  }
  return words;
}

std::vector<StoredWord> PairFixture::OutputColumn(int c) const {
  const auto words = OutputWords();
  std::vector<StoredWord> column;
  // Words are interleaved across output channels, so column c takes every output_channels()-th
  // word starting at word c.
  for (std::size_t i = static_cast<std::size_t>(c); i < words.size();
       i += static_cast<std::size_t>(output_channels())) {
    column.push_back(words[i]);
  }
  return column;
}

// Both opens call value(), so a file that cannot be opened throws. Members initialise in
// declaration order, so pair must be declared before the files and input.
OpenPair::OpenPair(const RecordingSpec& master, const RecordingSpec& slave)
    : pair(master, slave),
      master_file(ReadOnlyFile::Open(pair.dir() / "master.mem").value()),
      slave_file(ReadOnlyFile::Open(pair.dir() / "slave.mem").value()),
      input{master_file,
            slave_file,
            pair.master_header(),
            pair.slave_header(),
            0,
            0,
            SampleScaleFactorFor(pair.master_header().Format, pair.slave_header().Format),
            {},
            {}} {}

// The layout is cast straight to WordFormat and the encoded result is dereferenced, so it must
// name a format that can encode value.
StoredWord Word(int layout, int value) { return *EncodeWord(static_cast<WordFormat>(layout), value); }

// Each byte is XORed in and then multiplied, in that order, giving a 64-bit digest; an empty
// vector returns the starting constant.
std::uint64_t Fnv1a(const std::vector<std::uint8_t>& bytes) {
  std::uint64_t hash = 1469598103934665603ull;
  for (std::uint8_t b : bytes) {
    hash ^= b;
    hash *= 1099511628211ull;
  }
  return hash;
}

}  // namespace memmerge::testing
