#include "merge/chunk_pipeline.h"

#include <algorithm>
#include <cassert>
#include <system_error>
#include <utility>

namespace memmerge {

ChunkPipeline::ChunkPipeline(std::int64_t chunk_count, std::size_t chunk_bytes, int buffer_count,
                             PrepareFunction prepare, WriteFunction write, Threads threads)
    : chunk_count_(std::max<std::int64_t>(chunk_count, 0)), prepare_(std::move(prepare)), write_(std::move(write)) {
  assert(buffer_count >= 1);
  buffers_.reserve(static_cast<std::size_t>(buffer_count));
  for (int b = 0; b < buffer_count; ++b) buffers_.emplace_back(chunk_bytes, false);
  prepared_chunk_.assign(buffers_.size(), -1);
  try {
    if (threads == Threads::Two) thread_ = std::thread([this] { DoQueued(); });
  } catch (const std::system_error&) {
    // Without a second thread every job is done in turn: the same output, only slower.
  }
  try {
    for (int b = 0; b < buffer_count && b < chunk_count_; ++b) Enqueue({Job::Prepare, b, 0});
  } catch (...) {
    Stop(true);  // no destructor runs for an object not made
    throw;
  }
}

ChunkPipeline::~ChunkPipeline() { Stop(true); }

// Chunk n lives in buffer n % buffers: a buffer takes the chunk that comes as many
// chunks later as there are buffers, once its chunk is written.
ChunkPipeline::Slot ChunkPipeline::SlotOf(std::int64_t chunk) {
  const auto b = static_cast<int>(chunk % static_cast<std::int64_t>(buffers_.size()));
  PageBuffer& buffer = buffers_[static_cast<std::size_t>(b)];
  return {chunk, b, {buffer.data(), buffer.size()}};
}

ChunkPipeline::Slot ChunkPipeline::Next() {
  const Slot slot = SlotOf(next_);
  {
    std::unique_lock lock(mutex_);
    prepared_.wait(lock, [&] { return prepared_chunk_[static_cast<std::size_t>(slot.buffer)] == next_ || thrown_; });
  }
  RethrowFromThread();
  return slot;
}

void ChunkPipeline::Deliver(std::size_t bytes) { Release(bytes); }

void ChunkPipeline::Skip() { Release(std::nullopt); }

void ChunkPipeline::Release(std::optional<std::size_t> bytes) {
  const auto count = static_cast<std::int64_t>(buffers_.size());
  const Slot slot = SlotOf(next_++);
  if (bytes) Enqueue({Job::Write, slot.chunk, *bytes});
  // Queued after the write, so the buffer is refilled only once it is written.
  if (slot.chunk + count < chunk_count_) Enqueue({Job::Prepare, slot.chunk + count, 0});
}

void ChunkPipeline::Enqueue(const Job& job) {
  if (!thread_.joinable()) {
    Do(job);
    return;
  }
  {
    const std::lock_guard lock(mutex_);
    jobs_.push_back(job);
  }
  queued_or_closed_.notify_one();
}

void ChunkPipeline::Do(const Job& job) {
  const Slot slot = SlotOf(job.chunk);
  try {
    if (job.kind == Job::Prepare) {
      prepare_(slot);
    } else if (written_) {
      // written_ is read by the calling thread only once this one has been joined.
      if (auto written = write_(slot.memory.first(job.bytes)); !written) written_ = written;
    }
  } catch (...) {
    const std::lock_guard lock(mutex_);
    if (!thrown_) thrown_ = std::current_exception();
  }
  if (job.kind == Job::Prepare) {
    {
      const std::lock_guard lock(mutex_);
      prepared_chunk_[static_cast<std::size_t>(slot.buffer)] = job.chunk;
    }
    prepared_.notify_one();
  }
}

void ChunkPipeline::DoQueued() {
  std::unique_lock lock(mutex_);
  for (;;) {
    queued_or_closed_.wait(lock, [this] { return !jobs_.empty() || closed_; });
    if (drop_queued_ || jobs_.empty()) return;
    const Job job = jobs_.front();
    jobs_.pop_front();
    lock.unlock();
    Do(job);
    lock.lock();
  }
}

void ChunkPipeline::Stop(bool drop_queued) {
  if (!thread_.joinable()) return;
  {
    const std::lock_guard lock(mutex_);
    closed_ = true;
    drop_queued_ = drop_queued_ || drop_queued;
  }
  queued_or_closed_.notify_one();
  thread_.join();
}

void ChunkPipeline::RethrowFromThread() {
  std::exception_ptr thrown;
  {
    const std::lock_guard lock(mutex_);
    thrown = std::exchange(thrown_, nullptr);
  }
  if (thrown) std::rethrow_exception(thrown);
}

Status ChunkPipeline::Finish() {
  Stop(false);
  RethrowFromThread();
  return written_;
}

}  // namespace memmerge
