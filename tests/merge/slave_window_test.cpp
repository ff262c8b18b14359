/*
 * Tests the window that holds a bounded run of the slave recording's decoded rows and refills it
 * on Fetch. The first test checks that, for fetches that jump forwards and backwards, the fetched
 * rows are held and carry the right values while no more than the window's capacity is held. The
 * second checks that a value fault names the first failing word of the file, even when fetches
 * skip over it, and that a fault no fetch reaches shows only on Drain. The third checks that a
 * slave file shortened after opening gives a failed read and no fault.
 */
#include "merge/slave_window.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "merge_fixture.h"

namespace memmerge::testing {
namespace {

using detail::Fault;
using detail::SlaveWindow;
using detail::WindowStatus;

// Gives start, start + step, start + 2 step and so on, n values; Ramp(10, 0, -1) is 0, -1, ...,
// -9.
std::vector<int> Ramp(int n, int start, int step) {
  std::vector<int> values(static_cast<std::size_t>(n));
  for (int k = 0; k < n; ++k) values[static_cast<std::size_t>(k)] = start + k * step;
  return values;
}

TEST(SlaveWindow, GivesTheRowsEachFetchAsksForOnwardsAndBackwards) {
  // Two channels, row k holding 10 k and -k; three rows at a time.
  OpenPair open(Recording("8835", {Ramp(10, 0, 1)}), Recording("8835", {Ramp(10, 0, 10), Ramp(10, 0, -1)}));
  // Capacity 3 rows, the bound that the check on end_row - first_row holds it to after each fetch.
  SlaveWindow window(open.input, 3);
  // Forward steps, a jump back to 1..2, single rows 0..0 and 9..9, and fetches the window may
  // already hold.
  const std::pair<std::int64_t, std::int64_t> fetches[] = {
      {0, 1}, {1, 2}, {5, 6}, {6, 7}, {8, 9}, {1, 2}, {0, 0}, {4, 5}, {9, 9}, {2, 3},
  };
  for (const auto& [lo, hi] : fetches) {
    SCOPED_TRACE("rows " + std::to_string(lo) + ".." + std::to_string(hi));
    // Fetch only when the rows are not held, so held rows are read again without a refill.
    if (!window.Holds(lo, hi)) {
      ASSERT_TRUE(window.Fetch(lo, hi));
    }
    ASSERT_TRUE(window.Holds(lo, hi));
    EXPECT_LE(window.end_row() - window.first_row(), 3);
    for (std::int64_t j = lo; j <= hi; ++j) {
      EXPECT_EQ(window.Row(j)[0], 10.0 * static_cast<double>(j));
      EXPECT_EQ(window.Row(j)[1], -static_cast<double>(j));
    }
  }
  // Every ramp value is valid, so draining finds no fault.
  EXPECT_TRUE(window.Drain());
}

TEST(SlaveWindow, NamesTheFirstFailingWordOfTheFileWhereverThePositionsJump) {
  const StoredWord bad{0x80, 0x00};  // no MR8880 word
  std::vector<StoredWord> words;
  // Words 4 and 9 are the bad ones; every other word is Word(80, k).
  for (int k = 0; k < 12; ++k) words.push_back(k == 4 || k == 9 ? bad : Word(80, k));
  struct Case {
    const char* name;
    RecordingSpec master, slave;
    std::vector<std::pair<std::int64_t, std::int64_t>> fetches;  // the last one fails
    bool drain;                                                  // the fault shows only when draining
    Fault::Kind kind;
    std::int64_t sample;
    int value;
  };
  // The first case fetches 0..1 then 7..8, skipping word 4 yet still naming sample 4 rather than
  // 9. In the third, 9000 at sample 8 is scaled by 4 into an MR8880 master's scale, giving 36000,
  // which does not fit 16 bits; 10000 at sample 9 is too large as well, but sample 8 comes first.
  const Case cases[] = {
      {"a jump past the word",
       Recording("MR8880", {Ramp(12, 0, 1)}),
       RawRecording("MR8880", 1, words),
       {{0, 1}, {7, 8}},
       false,
       Fault::Undecodable,
       4,
       0},
      {"the next rows hold it",
       Recording("8835", {Ramp(12, 0, 1)}),
       RawRecording("MR8880", 1, words),
       {{2, 3}, {4, 5}},
       false,
       Fault::Undecodable,
       4,
       0},
      {"no position reaches it",
       Recording("MR8880", {Ramp(12, 0, 1)}),
       Recording("8835", {{0, 1, 2, 3, 4, 5, 6, 7, 9000, 10000, 10, 11}}),
       {{0, 1}},
       true,
       Fault::ScaledTooLarge,
       8,
       9000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    OpenPair open(c.master, c.slave);
    // Two rows at a time, so the first case's fetches cannot hold word 4.
    SlaveWindow window(open.input, 2);
    WindowStatus status;
    // Only the last fetch's status is kept.
    for (const auto& [lo, hi] : c.fetches) status = window.Fetch(lo, hi);
    if (c.drain) {
      ASSERT_TRUE(status);
      status = window.Drain();
    }
    ASSERT_FALSE(status);
    EXPECT_TRUE(status.read);  // a value fault, not a failed read
    EXPECT_EQ(status.fault.kind, c.kind);
    EXPECT_EQ(status.fault.sample, c.sample);
    EXPECT_EQ(status.fault.channel, 0);
    EXPECT_EQ(status.fault.value, c.value);
  }
}

TEST(SlaveWindow, ASlaveCutShortAfterTheChecksIsAFailedRead) {
  OpenPair open(Recording("8835", {Ramp(10, 0, 1)}), Recording("8835", {Ramp(10, 0, 1)}));
  SlaveWindow window(open.input, 4);
  ASSERT_TRUE(window.Fetch(0, 1));
  const auto path = open.pair.dir() / "slave.mem";
  // One channel of 2-byte words, so cutting 6 bytes removes three rows. Fetch(0, 1) came first, so
  // the window was already reading the file when it shrank.
  std::filesystem::resize_file(path, std::filesystem::file_size(path) - 2 * 3);  // rows 7..9 gone
  const WindowStatus status = window.Fetch(8, 9);
  ASSERT_FALSE(status);
  ASSERT_FALSE(status.read);
  EXPECT_EQ(status.read.error().kind, ErrorKind::TooShort);
  EXPECT_FALSE(status.fault);
}

}  // namespace
}  // namespace memmerge::testing
