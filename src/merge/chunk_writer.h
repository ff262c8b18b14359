#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <thread>
#include <vector>

#include "memfile/page_buffer.h"
#include "memfile/result.h"
#include "merge/data_merge.h"

namespace memmerge {

/// Writes chunks on a thread of its own while the next ones are computed: a few buffers
/// go round between the computing thread, which fills them, and the writing thread,
/// which hands them to the write function in the order they were delivered. Memory is
/// the buffers alone, whatever the number of chunks.
///
/// After the first failed write nothing more is written; Finish reports it. Where no
/// thread can be started, every chunk is written as it is delivered.
class ChunkWriter final : public MergedDataSink {
 public:
  using WriteFunction = std::function<Status(std::span<const std::uint8_t>)>;

  /// buffer_count buffers (at least 2) of chunk_bytes each. Throws std::bad_alloc when
  /// the memory cannot be had.
  ChunkWriter(std::size_t chunk_bytes, int buffer_count, WriteFunction write);
  ChunkWriter(const ChunkWriter&) = delete;
  ChunkWriter& operator=(const ChunkWriter&) = delete;
  /// Stops the thread; chunks not yet written are dropped.
  ~ChunkWriter();

  /// A buffer to fill, waiting while every buffer is queued for writing; the same one
  /// again until it is delivered.
  std::span<std::uint8_t> ChunkMemory() override;
  /// Queues the first bytes of the buffer last given out.
  void Deliver(std::size_t bytes) override;

  /// Waits until every delivered chunk is written or dropped after a failed write;
  /// the first failure. Rethrows what the write function threw.
  Status Finish();

 private:
  struct Chunk {
    PageBuffer memory;
    std::size_t bytes = 0;
  };

  void WriteQueued();
  void Write(Chunk& chunk);
  void Stop(bool drop_queued);

  WriteFunction write_;
  std::vector<Chunk> chunks_;
  std::vector<int> free_;    // buffers the computing thread may fill
  std::vector<int> queued_;  // buffers to write, oldest first
  int filling_ = -1;         // the buffer given out and not yet delivered

  std::mutex mutex_;
  std::condition_variable freed_;
  std::condition_variable queued_or_closed_;
  bool closed_ = false;       // nothing more will be delivered
  bool drop_queued_ = false;  // the writer is stopped early
  std::optional<Error> failure_;
  std::exception_ptr thrown_;  // from the write function, for the computing thread
  std::thread thread_;         // not joinable when chunks are written on delivery
};

}  // namespace memmerge
