#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <thread>
#include <vector>

#include "base/page_buffer.h"
#include "base/result.h"

namespace memmerge {

/// The chunks of an output, computed on the calling thread while a second thread does
/// the rest: a few buffers go round between the two. The second thread prepares each
/// buffer for the chunk it is to hold (whatever of the chunk can be had without the
/// computing, such as reading its inputs), and writes each computed chunk, every job in
/// chunk order. Memory is the buffers alone, whatever the number of chunks.
///
/// After the first failed write nothing more is written; Finish reports it. Where no
/// thread can be started, each job is done on the calling thread as it comes.
class ChunkPipeline {
 public:
  /// A buffer as the pipeline hands it out: the chunk it holds, which of the buffers it
  /// is (0 .. buffer count - 1, for what a caller keeps beside each buffer), its memory.
  struct Slot {
    std::int64_t chunk = 0;
    int buffer = 0;
    std::span<std::uint8_t> memory;
  };
  /// Fills the slot of chunk 0, 1, ... for the computing.
  using PrepareFunction = std::function<void(const Slot& slot)>;
  /// Writes the next bytes of the output.
  using WriteFunction = std::function<Status(std::span<const std::uint8_t>)>;

  /// Whether the jobs go to a second thread (when one can be started) or are done on the
  /// calling thread as they come, as where no thread can be started.
  enum class Threads { Two, One };

  /// chunk_count chunks of at most chunk_bytes each, in buffer_count buffers (at least
  /// 1; with one, each chunk is prepared, computed and written in turn). Throws
  /// std::bad_alloc when the memory cannot be had.
  ChunkPipeline(std::int64_t chunk_count, std::size_t chunk_bytes, int buffer_count, PrepareFunction prepare,
                WriteFunction write, Threads threads = Threads::Two);
  ChunkPipeline(const ChunkPipeline&) = delete;
  ChunkPipeline& operator=(const ChunkPipeline&) = delete;
  /// Stops the thread; jobs not yet done are dropped.
  ~ChunkPipeline();

  /// The slot of the next chunk, once prepared. Rethrows what the prepare or write
  /// function threw.
  Slot Next();
  /// Writes the first bytes of the chunk Next gave out last.
  void Deliver(std::size_t bytes);
  /// Leaves the chunk Next gave out last unwritten (the output is given up, but the
  /// computing goes on).
  void Skip();

  /// Waits until every delivered chunk is written or dropped after a failed write; the
  /// first failure. Rethrows what the prepare or write function threw.
  Status Finish();

 private:
  struct Job {
    enum Kind { Prepare, Write } kind;
    std::int64_t chunk;  // Prepare: the chunk its buffer is to hold; Write: the chunk written
    std::size_t bytes;   // Write: how many of the buffer's bytes
  };

  Slot SlotOf(std::int64_t chunk);
  void Release(std::optional<std::size_t> bytes);
  void Enqueue(const Job& job);
  void Do(const Job& job);
  void DoQueued();
  void Stop(bool drop_queued);
  void RethrowFromThread();

  std::int64_t chunk_count_;
  PrepareFunction prepare_;
  WriteFunction write_;
  std::vector<PageBuffer> buffers_;  // chunk n lives in buffer n % buffers_.size() (SlotOf)
  std::int64_t next_ = 0;            // the chunk Next gives out next

  std::mutex mutex_;
  std::condition_variable prepared_;
  std::condition_variable queued_or_closed_;
  std::deque<Job> jobs_;
  std::vector<std::int64_t> prepared_chunk_;  // by buffer; -1 until prepared
  bool closed_ = false;                       // no more jobs will come
  bool drop_queued_ = false;                  // stopped early
  Status written_;                            // the first failed write
  std::exception_ptr thrown_;
  std::thread thread_;  // not joinable when jobs are done on the calling thread
};

}  // namespace memmerge
