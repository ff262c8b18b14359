// A value fault found late in a record, when the merged data before it is already in
// the temporary file: the pair fails naming the channel and the sample, nothing of it
// is kept or deleted, and a failing write before the fault does not hide it.
#include <signal.h>
#include <sys/resource.h>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "fault_fixture.h"
#include "memfile/header_block.h"
#include "merge/data_merge.h"
#include "support/child_process.h"

namespace memmerge::testing {
namespace {

namespace fs = std::filesystem;

// Five chunks of merged rows (2 + 2 channels, 8 bytes a row).
const std::int64_t kSamples = 5 * static_cast<std::int64_t>(kMergedChunkBytes) / 8;
const std::int64_t kLate = kSamples - 3;  // in the last chunk
const std::vector<std::uint8_t> kEarlier = {'e', 'a', 'r', 'l', 'i', 'e', 'r'};

// A two-channel recording of kSamples samples starting at 10:00:00, as RunFixture::Add
// writes them but of the given model and pre-trigger.
void AddLarge(const RunFixture& f, int side, const std::string& name, const std::string& model,
              const std::string& pretrigger) {
  RecordingSpec recording;
  recording.model = model;
  recording.samples = kSamples;
  recording.record_length_div = std::to_string(kSamples / 100 + 1);
  recording.pretrigger_percent = pretrigger;
  const int modulus = model == "MR8880" ? 20000 : 30000;  // within either word format
  recording.value = [side, modulus](std::int64_t k, int c) {
    return static_cast<int>((k * 7 + c * 3 + side) % modulus);
  };
  if (!WriteRecording(f.Source(side, name), recording)) throw std::runtime_error("cannot write " + name);
}

// Puts word into the data section of a generated two-channel recording.
void PatchWord(const fs::path& file, std::int64_t sample, int channel, StoredWord word) {
  auto bytes = ReadBytes(file);
  const std::size_t at = 18 * kBlockSize + 2 * static_cast<std::size_t>(sample * 2 + channel);
  bytes.at(at) = word.b0;
  bytes.at(at + 1) = word.b1;
  WriteBytes(file, bytes);
}

TEST(LateFaults, AFaultInTheLastChunkLeavesNothing) {
  const StoredWord no_mr8880_word{0x80, 0x00};
  const StoredWord minimum{0x80, 0x00};  // -32768 in an 8835 file
  struct Case {
    const char* name;
    std::string slave_model, slave_pretrigger;
    int patched_side, patched_channel;
    StoredWord word;
    std::vector<std::string> options;
    rlim_t file_size_limit;  // 0: none
    std::string reason;      // after the patched file's path; SAMPLE is kLate
  };
  const Case cases[] = {
      {"aligned: a slave word that is no MR8880 word",
       "MR8880",
       "10",
       kSlave,
       1,
       no_mr8880_word,
       {},
       0,
       "channel 2 sample SAMPLE: word 0x8000 is not an MR8880 sample word"},
      {"resampling: a slave word that is no MR8880 word",
       "MR8880",
       "20",
       kSlave,
       1,
       no_mr8880_word,
       {},
       0,
       "channel 2 sample SAMPLE: word 0x8000 is not an MR8880 sample word"},
      {"a master value that cannot be inverted",
       "8835",
       "10",
       kMaster,
       0,
       minimum,
       {"--invert-master", "1"},
       0,
       "channel 1 sample SAMPLE: value -32768 cannot be inverted"},
      {"a write that fails before the fault does not hide it",
       "MR8880",
       "10",
       kSlave,
       1,
       no_mr8880_word,
       {},
       20 * kBlockSize + 3 * kMergedChunkBytes / 2,
       "channel 2 sample SAMPLE: word 0x8000 is not an MR8880 sample word"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RunFixture f;
    AddLarge(f, kMaster, "A1.MEM", "8835", "10");
    AddLarge(f, kSlave, "B1.MEM", c.slave_model, c.slave_pretrigger);
    f.Add(kMaster, "A2.MEM", "11:00:00");
    f.Add(kSlave, "B2.MEM", "11:00:00");
    const fs::path patched = c.patched_side == kMaster ? f.Source(kMaster, "A1.MEM") : f.Source(kSlave, "B1.MEM");
    PatchWord(patched, kLate, c.patched_channel, c.word);
    WriteBytes(f.Output("A1.MEM"), kEarlier);
    const auto sources = f.Sources();
    std::vector<std::string> args = f.MergeArgs(true);
    args.insert(args.end(), c.options.begin(), c.options.end());

    const ChildEnd end = RunInChild([&] {
      if (c.file_size_limit != 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{c.file_size_limit, c.file_size_limit};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return std::string("setrlimit: ") + std::strerror(errno);
      }
      return RunCommandLineReport(args);
    });
    ASSERT_TRUE(end.exited) << "signal " << end.signal << (end.timed_out ? ", timed out" : "");
    const CommandLineReport run = ParseCommandLineReport(end.report);
    EXPECT_EQ(run.status, 1) << end.report;
    std::string reason = c.reason;
    reason.replace(reason.find("SAMPLE"), 6, std::to_string(kLate));
    EXPECT_EQ(run.err, "failed  A1.MEM + B1.MEM: " + patched.string() + ": " + reason + "\n");

    // The failed pair's sources and the earlier output as they were; the other pair done.
    auto expected_sources = sources;
    expected_sources.erase("master/A2.MEM");
    expected_sources.erase("slave/B2.MEM");
    EXPECT_EQ(f.Sources(), expected_sources);
    EXPECT_EQ(ReadBytes(f.Output("A1.MEM")), kEarlier);
    if (c.options.empty()) {
      EXPECT_EQ(CheckMergedOutput(f.Output("A2.MEM"), 4), "");
    } else {  // its master channel inverted too
      EXPECT_EQ(fs::file_size(f.Output("A2.MEM")), 20 * kBlockSize + 2 * 4 * 4);
    }
    EXPECT_TRUE(f.PartialFiles().empty());
  }
}

}  // namespace
}  // namespace memmerge::testing
