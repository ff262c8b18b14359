/*
 * Builds each fuzz target's seed inputs from one fixed list of named recording specs. Each spec is
 * turned into bytes by BuildRecording, and the bytes are packed as the target's splitter reads
 * them: header seeds cut to 17 blocks, catalogue seeds joined by CatalogueInput, pair seeds
 * through PairInput with option flags, and export seeds through ExportInput with chosen parts.
 * SeedCorpus picks the list by target name. A spec that fails to build, or a name missing from the
 * list, throws std::logic_error and stops seeding.
 */
#include "seed_corpus.h"

#include <algorithm>
#include <stdexcept>

#include "fuzz_input.h"
#include "memfile/header_block.h"
#include "memfile/mem_writer.h"

namespace memmerge::fuzz {
namespace {

// Values every word format holds, also after a scale of 4 into MR8880 words.
RecordingSpec Spec(const std::string& model, std::vector<int> slots, std::int64_t samples) {
  RecordingSpec spec;
  spec.model = model;
  // Clearing first means the spec holds only the listed slots: even slots get "500mV" and odd
  // slots "2.56V".
  spec.channels.clear();
  for (int slot : slots) spec.channels.push_back({.slot = slot, .range = slot % 2 == 0 ? "500mV" : "2.56V"});
  spec.samples = samples;
  // For non-negative k and c the value lies in -2000..1999. For example, k = 3 and c = 1 gives
  // 1111 - 2000 = -889.
  spec.value = [](std::int64_t k, int c) { return static_cast<int>((k * 37 + c * 1000) % 4000) - 2000; };
  return spec;
}

struct NamedSpec {
  const char* name;
  RecordingSpec spec;
};

// Find returns the first match, so each name here must be unique. The last two specs, with a wrong
// signature and a time per division of 0ms, must still build, because Build throws otherwise.
std::vector<NamedSpec> Recordings() {
  std::vector<NamedSpec> all;
  all.push_back({"8835", Spec("8835", {0, 1}, 32)});
  {
    RecordingSpec spec = Spec("8807", {0}, 16);
    spec.time_per_div = "500us";
    all.push_back({"8807-500us", spec});
  }
  {
    RecordingSpec spec = Spec("8841", {0, 2, 5}, 24);
    spec.time_per_div = "2.5ms";
    spec.pretrigger_percent = "20";
    all.push_back({"8841-gaps", spec});
  }
  all.push_back({"mr8880", Spec("MR8880", {0, 1}, 32)});
  {
    RecordingSpec spec = Spec("MR8880", {0, 1, 2, 3}, 64);
    spec.record_length_div = "1";
    spec.time_per_div = "5min";
    all.push_back({"mr8880-5min", spec});
  }
  {
    std::vector<int> slots;
    for (int slot = 0; slot < 16; ++slot) slots.push_back(slot);
    RecordingSpec spec = Spec("8835", slots, 8);
    spec.header_block_count = "17";
    all.push_back({"8835-16ch", spec});
  }
  {
    RecordingSpec spec = Spec("8835", {0, 1}, 32);
    spec.pretrigger_percent = "20";
    all.push_back({"8835-pre20", spec});
  }
  {
    RecordingSpec spec = Spec("8835", {0, 1}, 20);
    spec.time_per_div = "500us";
    spec.header_block_count = "20";
    all.push_back({"8835-500us", spec});
  }
  {
    RecordingSpec spec = Spec("8835", {0}, 12);
    spec.signature = "XXMEM";
    all.push_back({"unrecognised", spec});
  }
  {
    RecordingSpec spec = Spec("8835", {0}, 12);
    spec.time_per_div = "0ms";
    all.push_back({"unusable", spec});
  }
  return all;
}

Bytes Build(const RecordingSpec& spec) {
  auto bytes = BuildRecording(spec);
  if (!bytes) throw std::logic_error("seed recording: " + EnglishText(bytes.error()));
  return *bytes;
}

// A linear search. An unknown name throws rather than returning an empty spec.
const RecordingSpec& Find(const std::vector<NamedSpec>& recordings, const std::string& name) {
  for (const auto& r : recordings) {
    if (name == r.name) return r.spec;
  }
  throw std::logic_error("no seed recording " + name);
}

std::vector<Seed> HeaderSeeds() {
  std::vector<Seed> seeds;
  for (const auto& r : Recordings()) {
    Bytes bytes = Build(r.spec);
    // The reader looks at blocks 0 to 16 only.
    bytes.resize(std::min(bytes.size(), 17 * kBlockSize));
    seeds.push_back({std::string("seed-") + r.name, bytes});
  }
  return seeds;
}

std::vector<Seed> CatalogueSeeds() {
  const auto recordings = Recordings();
  const auto find = [&](const std::string& name) { return Find(recordings, name); };
  std::vector<Seed> seeds;

  // Three directories of one, three and four files. The last mixes the unrecognised and unusable
  // recordings with usable ones.
  const std::vector<std::vector<std::string>> directories = {
      {"8835"},
      {"8835", "mr8880", "8841-gaps"},
      {"unrecognised", "8807-500us", "unusable", "8835-16ch"},
  };
  int index = 0;
  for (const auto& names : directories) {
    std::vector<Bytes> files;
    for (const auto& name : names) files.push_back(Build(find(name)));
    seeds.push_back({"seed-" + std::to_string(index++), CatalogueInput(files)});
  }
  Bytes short_file = Build(find("8835"));
  short_file.resize(100);  // shorter than the 108 bytes that identify a recording
  // The catalogue gets a cut file, an empty file and a whole recording in that order.
  seeds.push_back({"seed-short", CatalogueInput({short_file, {}, Build(find("8835"))})});
  return seeds;
}

std::vector<Seed> PairMergeSeeds() {
  const auto recordings = Recordings();
  const auto find = [&](const std::string& name) { return Find(recordings, name); };

  struct Pair {
    const char* master;
    const char* slave;
    std::uint8_t options;
    std::int64_t slave_samples = -1;  // -1: as the recording has it
  };
  const Pair pairs[] = {
      {"8835", "8835", 0},
      {"8835", "8835", kDeleteSources | kInvertMasterFirst | kInvertSlaveLast},
      {"8835", "8835", kEarlierOutput, 20},                 // aligned, shorter slave
      {"8835", "8835", 0, 40},                              // aligned, longer slave
      {"8835", "8835-pre20", kInvertSlaveLast},             // resampled: pre-trigger
      {"8835", "8835-500us", kDeleteSources},               // resampled: rate
      {"mr8880", "8835", kInvertSlaveLast},                 // aligned across formats
      {"8835", "mr8880", kEarlierOutput | kDeleteSources},  // the other way
      {"8841-gaps", "mr8880-5min", 0},                      // resampled across formats
      {"8835-16ch", "8835-16ch", kInvertMasterFirst},       // 32 channels
      {"8807-500us", "8841-gaps", 0},
      {"unusable", "8835", kDeleteSources | kEarlierOutput},  // fails
  };
  std::vector<Seed> seeds;
  int index = 0;
  for (const auto& pair : pairs) {
    RecordingSpec slave = find(pair.slave);
    // Only the slave's sample count is overridden. The master is always built from its spec
    // unchanged.
    if (pair.slave_samples >= 0) slave.samples = pair.slave_samples;
    // Names look like "seed-0-8835+8835".
    seeds.push_back({"seed-" + std::to_string(index++) + "-" + pair.master + "+" + pair.slave,
                     PairInput(pair.options, Build(find(pair.master)), Build(slave))});
  }
  return seeds;
}

std::vector<Seed> ExportSeeds() {
  const auto recordings = Recordings();
  const auto find = [&](const std::string& name) { return Find(recordings, name); };
  struct Choice {
    const char* recording;
    ExportParts parts;  // the recording's bytes are added
  };
  // Formats 0 CSV, 1 HDF5, 2 MATLAB; bound bytes are signed hundredths of the record.
  const Choice choices[] = {
      {"8835", {0, 0, 0, 0, 0, {}}},
      {"8835", {kExportFrom | kExportTo | kExportStream, 0, 0xF6, 50, 0x02, {}}},
      {"mr8880", {kExportCounts | kExportStream, 0, 0, 0, 0x03, {}}},
      {"8841-gaps", {kExportFrom, 1, 21, 0, 0x05, {}}},
      {"8807-500us", {kExportTo | kExportEarlier, 2, 0, 0x9C, 0, {}}},
      {"mr8880-5min", {kExportMatV73 | kExportCounts, 2 | (1 << 2), 0, 0, 0x0F, {}}},
      {"8835-16ch", {kExportFrom | kExportTo, 1 | (2 << 2), 10, 90, 0x3F, {}}},
      {"8835-pre20", {kExportEarlier, 0, 0, 0, kExportMissingLabel | 0x01, {}}},
      {"8835-500us", {0, 0, 0, 0, kExportTwice | 0x02, {}}},
      {"unusable", {kExportEarlier, 0, 0, 0, 0, {}}},
      {"unrecognised", {0, 1, 0, 0, 0, {}}},
  };
  std::vector<Seed> seeds;
  int index = 0;
  for (const auto& choice : choices) {
    seeds.push_back({"seed-" + std::to_string(index++) + "-" + choice.recording,
                     ExportInput(choice.parts, Build(find(choice.recording)))});
  }
  // Counts per division of 0 and a range without a number: refused, and with --counts written.
  for (const bool counts : {false, true}) {
    RecordingSpec spec = find("8835");
    spec.counts_per_div = "0";
    // The 8835 spec has slots 0 and 1, so channels[1] exists.
    spec.channels[1].range = "--";
    seeds.push_back(
        {std::string("seed-no-scale") + (counts ? "-counts" : ""),
         ExportInput({static_cast<std::uint8_t>(counts ? kExportCounts : 0), 0, 0, 0, 0, {}}, Build(spec))});
  }
  Bytes cut = Build(find("8835"));
  cut.resize(1000);  // inside its channel blocks
  // {} is a zeroed ExportParts: no options, CSV format, no bounds and every channel.
  seeds.push_back({"seed-cut-header", ExportInput({}, cut)});
  return seeds;
}

}  // namespace

std::vector<Seed> SeedCorpus(std::string_view target) {
  if (target == "header") return HeaderSeeds();
  if (target == "catalogue") return CatalogueSeeds();
  if (target == "pair_merge") return PairMergeSeeds();
  if (target == "export") return ExportSeeds();
  // An unknown target gets no seeds.
  return {};
}

}  // namespace memmerge::fuzz
