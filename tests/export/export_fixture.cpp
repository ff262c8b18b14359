/*
 * Builds the recordings that the export tests run on, and the values those tests compare against.
 * SpecOf describes a synthetic recording, and Write and Merged turn specs into files through the
 * writer and the pair merge. RoundTripRecordings combines these into a set keyed by name.
 * ExpectedOf reopens such a file and recomputes every time and channel value from the stored
 * words, and ReadCsv parses an exported CSV back into numbers. Failures are reported through gtest
 * expectations rather than returned, so a broken step shows up in the test that called it.
 */
#include "export_fixture.h"

#include <gtest/gtest.h>

#include <charconv>
#include <fstream>
#include <sstream>

#include "base/platform/platform.h"
#include "export/recording_source.h"
#include "memfile/data_section.h"
#include "memfile/recording_header.h"
#include "merge/pair_merge.h"

namespace memmerge::testing {

namespace fs = std::filesystem;

RecordingSpec SpecOf(const std::string& model, int channels, std::int64_t samples, const std::string& range,
                     const std::string& pretrigger, int amplitude) {
  RecordingSpec spec;
  spec.model = model;
  spec.pretrigger_percent = pretrigger;
  // Rounds up to whole divisions of 100 samples: 2345 samples give (2345 + 99) / 100 = 24, and
  // 1999 give 20.
  spec.record_length_div = std::to_string((samples + 99) / 100);
  spec.channels.clear();
  for (int c = 0; c < channels; ++c) spec.channels.push_back({.slot = c, .range = range});
  spec.samples = samples;
  const bool mr8880 = model == "MR8880";
  // The lambda captures by value, so the spec keeps generating values after SpecOf returns. When
  // amplitude is 0, the first and last samples are pinned to the extremes: -8192 and 24575 when
  // mr8880 holds, otherwise -32768 and 32767.
  spec.value = [mr8880, samples, amplitude](std::int64_t k, int c) {
    if (amplitude == 0 && k == 0) return mr8880 ? -8192 : -32768;
    if (amplitude == 0 && k == samples - 1) return mr8880 ? 24575 : 32767;
    const int reach = amplitude == 0 ? 8000 : amplitude;
    // The modulus 2 * reach + 1 keeps the result within -reach..reach. With reach 8000, sample k =
    // 1 of channel 0 gives 37 - 8000 = -7963, and sample 0 of channel 1 gives 1001 - 8000 = -6999,
    // so neighbouring samples and channels differ.
    return static_cast<int>((k * 37 + c * 1001) % (2 * reach + 1)) - reach;
  };
  return spec;
}

fs::path Write(const fs::path& dir, const std::string& name, const RecordingSpec& spec) {
  const fs::path path = dir / platform::PathFromUtf8(name);
  const auto written = WriteRecording(path, spec);
  // The path is returned even when writing failed, so a later step on that path fails in turn.
  EXPECT_TRUE(written) << (written ? "" : EnglishText(written.error()));
  return path;
}

fs::path Merged(const fs::path& master, const fs::path& slave, const fs::path& output) {
  const auto master_header = ReadRecordingHeader(master);
  const auto slave_header = ReadRecordingHeader(slave);
  EXPECT_TRUE(master_header) << EnglishText(master_header.error());
  EXPECT_TRUE(slave_header) << EnglishText(slave_header.error());
  // The headers are read first because the merge request carries both parsed headers along with
  // the three paths.
  const PairRequest request{master, slave, output, *master_header, *slave_header, {}, {}};
  const auto merged = MergePair(request);
  EXPECT_TRUE(merged) << (merged ? "" : EnglishText(merged.error()));
  return output;
}

// The recording is reopened through the export's own source, but values are decoded here word by
// word, so a scaling or decoding error in the export shows up as a mismatch.
Expected ExpectedOf(const fs::path& recording, bool counts) {
  auto source = OpenRecordingSource(recording);
  EXPECT_TRUE(source) << (source ? "" : EnglishText(source.error()));
  Expected expected;
  const std::int64_t channels = source->channel_count();
  const std::int64_t samples = source->sample_count();
  const auto table = ReadDataSection(source->file, source->header.HeaderBlockCount, channels, samples);
  EXPECT_TRUE(table);
  const double counts_per_div = source->header.CountsPerDiv;
  expected.values.resize(static_cast<std::size_t>(channels));
  for (std::int64_t c = 0; c < channels; ++c) {
    const ScaledChannel& channel = source->scale.channels[static_cast<std::size_t>(c)];
    expected.labels.push_back(channel.label);
    expected.units.push_back(counts ? "count" : channel.unit);
    // Counts mode uses a factor of 1 and never divides, which is why it works for recordings whose
    // CountsPerDiv is 0 or whose range has no number. Otherwise, for example, a range of 200 per
    // division over 1600 counts gives 0.125 per count.
    const double units_per_count = counts ? 1.0 : channel.range_per_div / counts_per_div;
    for (std::int64_t k = 0; k < samples; ++k) {
      const StoredWord word = table->at(k, c);
      // Words are big-endian, with b0 as the high byte. Offset8192 subtracts 8192 from the
      // unsigned word, so 0x2000 decodes to 0. The other format reinterprets the word as two's
      // complement, so 0xFFFF decodes to -1.
      const int value = source->header.Format == WordFormat::Offset8192
                            ? ((word.b0 << 8) | word.b1) - 8192
                            : static_cast<std::int16_t>(static_cast<std::uint16_t>((word.b0 << 8) | word.b1));
      expected.values[static_cast<std::size_t>(c)].push_back(value * units_per_count);
    }
  }
  for (std::int64_t k = 0; k < samples; ++k) {
    // Time is relative to the trigger: at 100 kHz with 100 pre-trigger samples, sample 0 lies at
    // -0.001 s and sample 100 at 0.
    expected.time.push_back((static_cast<double>(k) - source->scale.pretrigger_samples) /
                            static_cast<double>(source->header.SamplingRateHz));
  }
  return expected;
}

CsvFile ReadCsv(const fs::path& path, char delimiter) {
  CsvFile csv;
  // Binary mode keeps any carriage return in the last field, so CRLF line ends would fail the
  // full-consumption check below.
  std::ifstream in(path, std::ios::binary);
  std::string line;
  const auto split = [&](const std::string& text) {
    std::vector<std::string> fields;
    std::string field;
    std::stringstream items(text);
    while (std::getline(items, field, delimiter)) fields.push_back(field);
    return fields;
  };
  // An empty file yields a CsvFile with no header and no columns.
  if (!std::getline(in, line)) return csv;
  csv.header = split(line);
  csv.columns.resize(csv.header.size());
  while (std::getline(in, line)) {
    const auto fields = split(line);
    EXPECT_EQ(fields.size(), csv.header.size()) << line;
    // Surplus fields are ignored and missing fields leave that row's later columns short; the
    // expectation above reports either case.
    for (std::size_t j = 0; j < fields.size() && j < csv.columns.size(); ++j) {
      double value = 0;
      const auto [end, error] = std::from_chars(fields[j].data(), fields[j].data() + fields[j].size(), value);
      // from_chars must consume the whole field, so trailing text or a non-numeric field fails. It
      // parses the shortest round-trip text back to the exact double.
      EXPECT_TRUE(error == std::errc() && end == fields[j].data() + fields[j].size()) << fields[j];
      csv.columns[j].push_back(value);
    }
  }
  return csv;
}

std::map<std::string, fs::path> RoundTripRecordings(const fs::path& dir) {
  std::map<std::string, fs::path> recordings;
  // The map keys name the recordings in test traces, and a std::map iterates them in key order
  // rather than insertion order.
  recordings["8835"] = Write(dir, "A8835.MEM", SpecOf("8835", 3, 2345, "500mV", "10"));
  recordings["MR8880"] = Write(dir, "AMR8880.MEM", SpecOf("MR8880", 4, 1999, "2V", "25"));
  // The slave samples at half the rate and keeps another pre-trigger: resampled, and
  // converted between the word formats.
  RecordingSpec slave = SpecOf("8835", 2, 1200, "20mV", "30", 2000);
  // Only this spec sets its own time_per_div; the rest keep the default from RecordingSpec.
  slave.time_per_div = "2ms";
  const fs::path slave_path = Write(dir, "B8835.MEM", slave);
  recordings["merged MR8880 + 8835"] =
      Merged(recordings["MR8880"], slave_path, dir / platform::PathFromUtf8("Σ混合波形.MEM"));
  // 16 master channels and 2 slave channels: the slave's blocks follow block 16.
  const fs::path wide = Write(dir, "W16.MEM", SpecOf("8835", 16, 900, "1V", "10"));
  const fs::path wide_slave = Write(dir, "W2.MEM", SpecOf("8835", 2, 900, "5V", "10", 8000));
  recordings["merged 16 + 2 channels"] = Merged(wide, wide_slave, dir / platform::PathFromUtf8("ΣWIDE.MEM"));
  return recordings;
}

}  // namespace memmerge::testing
