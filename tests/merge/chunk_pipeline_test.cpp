/*
 * Tests a pipeline that hands out buffer slots chunk by chunk: a prepare function fills each slot,
 * the test computes into it on the calling thread, then delivers or skips it, and a write function
 * receives the delivered bytes in chunk order. The call order is Next, then Deliver or Skip, for
 * each chunk, then Finish. Each test runs with two threads and with the calling thread alone. A
 * Recorder shared with the prepare and write functions logs which chunks were prepared, which slot
 * each got and what was written. From that log the tests check order, buffer reuse, stopping at
 * the first failed write, exceptions reaching the caller and early destruction.
 */
#include "merge/chunk_pipeline.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

namespace memmerge::testing {
namespace {

// Chunk n holds n + 1 bytes: the first prepared as n by the pipeline's thread, the rest
// computed as n + 100, so that order, lengths and who wrote what all show.
std::vector<std::uint8_t> ChunkBytes(int n) {
  // Every byte starts as n + 100, then byte 0 is overwritten: n = 2 gives {2, 102, 102}.
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(n + 1), std::uint8_t(n + 100));
  bytes[0] = std::uint8_t(n);
  return bytes;
}

// Concatenates chunks 0 to chunks - 1, so the length is chunks (chunks + 1) / 2: 3 chunks give {0,
// 1, 101, 2, 102, 102}.
std::vector<std::uint8_t> Expected(int chunks) {
  std::vector<std::uint8_t> file;
  for (int n = 0; n < chunks; ++n) {
    const auto bytes = ChunkBytes(n);
    file.insert(file.end(), bytes.begin(), bytes.end());
  }
  return file;
}

// Shared between the pipeline's functions and the test body; the mutex guards prepared and slots,
// which the prepare function fills, while file and writes are filled by the write function.
struct Recorder {
  std::mutex mutex;
  std::vector<std::int64_t> prepared;
  std::map<std::int64_t, ChunkPipeline::Slot> slots;  // as prepared, by chunk
  std::vector<std::uint8_t> file;
  int writes = 0;
};

ChunkPipeline::PrepareFunction Prepare(Recorder& recorder) {
  // Marks byte 0 with the chunk number before recording, so Compute can tell a prepared slot from
  // an untouched one; the lambda holds a reference, so the recorder must outlive the pipeline.
  return [&recorder](const ChunkPipeline::Slot& slot) {
    slot.memory[0] = std::uint8_t(slot.chunk);
    const std::lock_guard lock(recorder.mutex);
    recorder.prepared.push_back(slot.chunk);
    recorder.slots[slot.chunk] = slot;
  };
}

// Computes a chunk on the calling thread, after checking what the preparation left.
void Compute(const ChunkPipeline::Slot& slot, int n) {
  // An ASSERT in a void helper returns only from Compute, so after a failure here the caller still
  // delivers the chunk.
  ASSERT_EQ(slot.chunk, n);
  ASSERT_EQ(slot.memory[0], std::uint8_t(n)) << "chunk " << n << " reached the computing unprepared";
  // Fills bytes 1 to n, so the n + 1 bytes the caller delivers match ChunkBytes(n).
  std::memset(slot.memory.data() + 1, n + 100, static_cast<std::size_t>(n));
}

// Every test loops over both, so each behaviour is checked with and without the pipeline's own
// thread.
const ChunkPipeline::Threads kBothThreadings[] = {ChunkPipeline::Threads::Two, ChunkPipeline::Threads::One};

const char* NameOf(ChunkPipeline::Threads threads) {
  return threads == ChunkPipeline::Threads::Two ? "two threads" : "the calling thread alone";
}

std::vector<std::int64_t> Ramp(int count) {
  std::vector<std::int64_t> chunks;
  for (int n = 0; n < count; ++n) chunks.push_back(n);
  return chunks;
}

TEST(ChunkPipeline, PreparesComputesAndWritesEveryChunkInOrderToTheFirstFailure) {
  struct Case {
    const char* name;
    int buffers;
    int chunks;
    int failing_write;  // 0-based; -1: none fails
    int written;        // writes the write function saw
  };
  const Case cases[] = {
      {"two buffers, many chunks", 2, 40, -1, 40},
      {"four buffers", 4, 40, -1, 40},
      {"fewer chunks than buffers", 4, 2, -1, 2},
      {"one buffer: a chunk at a time", 1, 10, -1, 10},
      {"one buffer, a middle write fails", 1, 10, 4, 5},
      {"no chunk", 3, 0, -1, 0},
      {"the first write fails", 3, 20, 0, 1},
      {"a middle write fails", 4, 20, 7, 8},
      {"the last write fails", 2, 20, 19, 20},
  };
  for (const auto threads : kBothThreadings) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + ", " + NameOf(threads));
      Recorder recorder;
      ChunkPipeline pipeline(
          c.chunks, 64, c.buffers, Prepare(recorder),
          [&](std::span<const std::uint8_t> bytes) -> Status {
            // writes counts every call, the failing one too, so a failure at index f leaves
            // written at f + 1 and the file holding only chunks 0 to f - 1.
            if (recorder.writes++ == c.failing_write) return MakeError(ErrorKind::WriteFailed, Verbatim("disk full"));
            recorder.file.insert(recorder.file.end(), bytes.begin(), bytes.end());
            return {};
          },
          threads);
      // The loop asks for every chunk even after a failed write: the pipeline must keep handing
      // out prepared slots while writing nothing more.
      for (int n = 0; n < c.chunks; ++n) {
        const ChunkPipeline::Slot slot = pipeline.Next();
        Compute(slot, n);
        {
          // The slot handed out is the one prepared for the chunk, one of the buffers asked
          // for, so that what a caller keeps beside each buffer follows its chunk.
          const std::lock_guard lock(recorder.mutex);
          const ChunkPipeline::Slot& prepared = recorder.slots.at(n);
          EXPECT_EQ(slot.buffer, prepared.buffer);
          EXPECT_EQ(slot.memory.data(), prepared.memory.data());
          // Buffers are used in turn: with 4 buffers, chunk 6 gets buffer 2.
          EXPECT_EQ(slot.buffer, n % c.buffers);
        }
        pipeline.Deliver(static_cast<std::size_t>(n + 1));
      }
      const Status finished = pipeline.Finish();
      // All chunks are prepared, in order, whether or not a write failed.
      EXPECT_EQ(recorder.prepared, Ramp(c.chunks));
      EXPECT_EQ(recorder.writes, c.written);
      if (c.failing_write < 0) {
        EXPECT_TRUE(finished);
        EXPECT_EQ(recorder.file, Expected(c.chunks));
      } else {
        ASSERT_FALSE(finished);
        EXPECT_EQ(EnglishText(finished.error()), "disk full");
        EXPECT_EQ(recorder.file, Expected(c.failing_write));
      }
    }
  }
}

TEST(ChunkPipeline, SkippedChunksAreStillPreparedButNeverWritten) {
  // After a fault the merge goes on checking the rest of the record: every chunk is
  // prepared and computed, none is written.
  for (const auto threads : kBothThreadings) {
    for (const int buffers : {1, 3}) {
      SCOPED_TRACE(std::string(NameOf(threads)) + ", buffers " + std::to_string(buffers));
      Recorder recorder;
      ChunkPipeline pipeline(
          12, 32, buffers, Prepare(recorder),
          [&](std::span<const std::uint8_t> bytes) -> Status {
            recorder.file.insert(recorder.file.end(), bytes.begin(), bytes.end());
            return {};
          },
          threads);
      for (int n = 0; n < 12; ++n) {
        Compute(pipeline.Next(), n);
        // Chunks 0 to 3 are delivered and 4 to 11 skipped; Compute still checks that every chunk,
        // skipped ones included, arrived prepared.
        n < 4 ? pipeline.Deliver(static_cast<std::size_t>(n + 1)) : pipeline.Skip();
      }
      ASSERT_TRUE(pipeline.Finish());
      EXPECT_EQ(recorder.prepared, Ramp(12));
      EXPECT_EQ(recorder.file, Expected(4));
    }
  }
}

TEST(ChunkPipeline, WhatTheThreadThrowsReachesTheComputingThread) {
  for (const auto threads : kBothThreadings) {
    SCOPED_TRACE(NameOf(threads));
    {
      SCOPED_TRACE("write: at the next chunk asked for, or at the end");
      ChunkPipeline pipeline(
          3, 8, 2, [](const ChunkPipeline::Slot&) {},
          [](std::span<const std::uint8_t>) -> Status { throw std::runtime_error("thrown"); }, threads);
      // Next and Finish both sit inside run, so the exception may surface at either of them.
      const auto run = [&] {
        for (int n = 0; n < 3; ++n) {
          static_cast<void>(pipeline.Next());
          pipeline.Deliver(1);
        }
        return pipeline.Finish();
      };
      EXPECT_THROW(static_cast<void>(run()), std::runtime_error);
    }
    {
      SCOPED_TRACE("prepare: at the latest when its chunk is asked for");
      ChunkPipeline pipeline(
          3, 8, 2,
          [](const ChunkPipeline::Slot& slot) {
            if (slot.chunk == 1) throw std::runtime_error("thrown");
          },
          [](std::span<const std::uint8_t>) -> Status { return {}; }, threads);
      // Only chunk 1's preparation throws; the second Next is the latest point where it may
      // surface.
      const auto run = [&] {
        static_cast<void>(pipeline.Next());
        pipeline.Deliver(1);
        static_cast<void>(pipeline.Next());
      };
      EXPECT_THROW(run(), std::runtime_error);
    }
  }
}

TEST(ChunkPipeline, DestroyedBeforeTheEndStopsWithoutDoingTheRest) {
  Recorder recorder;
  {
    // No threading argument is passed, so the constructor's default applies; 100 chunks leave
    // plenty that a pipeline running to the end would prepare and write.
    ChunkPipeline pipeline(100, 8, 3, Prepare(recorder), [&](std::span<const std::uint8_t>) -> Status {
      ++recorder.writes;
      return {};
    });
    Compute(pipeline.Next(), 0);
    pipeline.Deliver(1);
  }
  // At most chunk 0 is written; 4 prepared chunks are the 3 buffers plus the one that chunk 0's
  // delivery frees.
  EXPECT_LE(recorder.writes, 1);
  EXPECT_LE(recorder.prepared.size(), 4u);
}

}  // namespace
}  // namespace memmerge::testing
