/*
 * Tests a writer that lends buffer memory for one chunk at a time and passes the delivered bytes
 * to a write function in delivery order. Finish then reports the first write error. Chunk n is n +
 * 1 bytes of the value n, so a misplaced or cut chunk shows in the file. Further cases cover
 * memory lent again when it was not delivered, an exception from the write surfacing at Finish,
 * and destruction before Finish.
 */
#include "merge/chunk_writer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace memmerge::testing {
namespace {

// Chunk n holds n + 1 bytes of the value n, so that order and lengths both show.
std::vector<std::uint8_t> Expected(int chunks) {
  std::vector<std::uint8_t> bytes;
  // 3 chunks give {0, 1, 1, 2, 2, 2}.
  for (int n = 0; n < chunks; ++n) bytes.insert(bytes.end(), static_cast<std::size_t>(n + 1), std::uint8_t(n));
  return bytes;
}

// Writes n + 1 bytes into the lent memory and delivers that many; the chunk sizes of 64 and 8 hold
// the up to 40 and 3 chunks the tests deliver.
void DeliverChunks(ChunkWriter& writer, int chunks) {
  for (int n = 0; n < chunks; ++n) {
    const std::span<std::uint8_t> memory = writer.ChunkMemory();
    std::memset(memory.data(), n, static_cast<std::size_t>(n + 1));
    writer.Deliver(static_cast<std::size_t>(n + 1));
  }
}

TEST(ChunkWriter, WritesEveryChunkInOrderAndStopsAtTheFirstFailure) {
  struct Case {
    const char* name;
    int buffers;
    int chunks;
    int failing_write;  // 0-based; -1: none fails
    int written;        // chunks the write function saw
  };
  const Case cases[] = {
      {"two buffers, many chunks", 2, 40, -1, 40},
      {"three buffers", 3, 40, -1, 40},
      {"one buffer asked for: two are used", 1, 10, -1, 10},
      {"no chunk", 3, 0, -1, 0},
      {"the first write fails", 3, 20, 0, 1},
      {"a middle write fails", 3, 20, 7, 8},
      {"the last write fails", 2, 20, 19, 20},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::uint8_t> file;
    int calls = 0;
    ChunkWriter writer(64, c.buffers, [&](std::span<const std::uint8_t> bytes) -> Status {
      // The failing call is counted too, so written is failing_write + 1 and the file holds only
      // the chunks before it.
      if (calls++ == c.failing_write) return MakeError(ErrorKind::WriteFailed, Verbatim("disk full"));
      file.insert(file.end(), bytes.begin(), bytes.end());
      return {};
    });
    DeliverChunks(writer, c.chunks);
    const Status finished = writer.Finish();
    EXPECT_EQ(calls, c.written);
    if (c.failing_write < 0) {
      EXPECT_TRUE(finished);
      EXPECT_EQ(file, Expected(c.chunks));
    } else {
      ASSERT_FALSE(finished);
      EXPECT_EQ(EnglishText(finished.error()), "disk full");
      EXPECT_EQ(file, Expected(c.failing_write));
    }
  }
}

TEST(ChunkWriter, MemoryNotDeliveredIsGivenOutAgain) {
  std::vector<std::uint8_t> file;
  ChunkWriter writer(8, 2, [&](std::span<const std::uint8_t> bytes) -> Status {
    file.insert(file.end(), bytes.begin(), bytes.end());
    return {};
  });
  const std::span<std::uint8_t> first = writer.ChunkMemory();
  EXPECT_EQ(first.size(), 8u);
  // The byte written before asking again must survive into the delivered chunk, as the file shows
  // below.
  first[0] = 7;
  // After a fault the merge goes on checking in memory it never delivers.
  EXPECT_EQ(writer.ChunkMemory().data(), first.data());
  writer.Deliver(1);
  ASSERT_TRUE(writer.Finish());
  EXPECT_EQ(file, std::vector<std::uint8_t>{7});
}

TEST(ChunkWriter, WhatTheWriteThrowsReachesTheComputingThread) {
  ChunkWriter writer(8, 2, [](std::span<const std::uint8_t>) -> Status { throw std::runtime_error("thrown"); });
  // The deliveries run outside EXPECT_THROW, so the exception must wait for Finish instead of
  // escaping a Deliver.
  DeliverChunks(writer, 3);
  EXPECT_THROW(static_cast<void>(writer.Finish()), std::runtime_error);
}

TEST(ChunkWriter, DestroyedBeforeFinishStopsWithoutWaitingForTheQueue) {
  int calls = 0;
  {
    ChunkWriter writer(8, 3, [&](std::span<const std::uint8_t>) -> Status {
      ++calls;
      return {};
    });
    DeliverChunks(writer, 2);
  }
  // Up to both delivered chunks may be written before destruction stops the writer.
  EXPECT_LE(calls, 2);
}

}  // namespace
}  // namespace memmerge::testing
