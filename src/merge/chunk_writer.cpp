/*
 * Hands a computing thread buffers to fill and writes the filled ones on a second thread, in the
 * order they were delivered. A buffer index is in at most one of free_, queued_ or filling_:
 * ChunkMemory takes one from free_, Deliver moves it to queued_, and WriteQueued writes it and
 * puts it back in free_. Without a thread, buffer 0 is filled and written on the calling thread
 * each time. Finish comes after the last Deliver.
 */
#include "merge/chunk_writer.h"

#include <algorithm>
#include <system_error>
#include <utility>

namespace memmerge {

ChunkWriter::ChunkWriter(std::size_t chunk_bytes, int buffer_count, WriteFunction write) : write_(std::move(write)) {
  // Two buffers at least, so one can be filled while another is written.
  const int count = std::max(buffer_count, 2);
  chunks_.reserve(static_cast<std::size_t>(count));
  for (int index = 0; index < count; ++index) {
    chunks_.push_back(Chunk{PageBuffer(chunk_bytes, false), 0});
    free_.push_back(index);
  }
  // No index is queued twice, so queued_ never outgrows the buffer count and push_back under the
  // lock need not allocate.
  queued_.reserve(chunks_.size());
  try {
    thread_ = std::thread([this] { WriteQueued(); });
  } catch (const std::system_error&) {
    // Without a second thread each chunk is written before the next is computed: the
    // same file, only slower.
  }
}

ChunkWriter::~ChunkWriter() { Stop(true); }

std::span<std::uint8_t> ChunkWriter::ChunkMemory() {
  if (filling_ < 0) {
    if (!thread_.joinable()) {
      // Without a writing thread each chunk is written on delivery, so buffer 0 is free again
      // every time.
      filling_ = 0;
    } else {
      std::unique_lock lock(mutex_);
      freed_.wait(lock, [this] { return !free_.empty(); });
      // The buffer freed last is reused first.
      filling_ = free_.back();
      free_.pop_back();
    }
  }
  Chunk& chunk = chunks_[static_cast<std::size_t>(filling_)];
  return {chunk.memory.data(), chunk.memory.size()};
}

void ChunkWriter::Deliver(std::size_t bytes) {
  const int index = std::exchange(filling_, -1);
  Chunk& chunk = chunks_[static_cast<std::size_t>(index)];
  chunk.bytes = bytes;
  if (!thread_.joinable()) {
    Write(chunk);
    return;
  }
  {
    const std::lock_guard lock(mutex_);
    queued_.push_back(index);
  }
  queued_or_closed_.notify_one();
}

void ChunkWriter::Write(Chunk& chunk) {
  // Only the writing thread comes here while it runs, and failure_ and thrown_ are read
  // only after it has been joined.
  if (failure_ || thrown_) return;
  try {
    if (auto written = write_(std::span<const std::uint8_t>(chunk.memory.data(), chunk.bytes)); !written) {
      failure_ = written.error();
    }
  } catch (...) {
    thrown_ = std::current_exception();
  }
}

void ChunkWriter::WriteQueued() {
  std::unique_lock lock(mutex_);
  for (;;) {
    queued_or_closed_.wait(lock, [this] { return !queued_.empty() || closed_; });
    // Stop(true) leaves at once; Stop(false) leaves only once the queue is empty.
    if (drop_queued_ || queued_.empty()) return;
    const int index = queued_.front();
    queued_.erase(queued_.begin());
    lock.unlock();
    Write(chunks_[static_cast<std::size_t>(index)]);
    lock.lock();
    free_.push_back(index);
    freed_.notify_one();
  }
}

void ChunkWriter::Stop(bool drop_queued) {
  if (!thread_.joinable()) return;
  {
    const std::lock_guard lock(mutex_);
    closed_ = true;
    drop_queued_ = drop_queued_ || drop_queued;
  }
  queued_or_closed_.notify_one();
  thread_.join();
}

Status ChunkWriter::Finish() {
  Stop(false);
  // A throw from the write function is rethrown before a failed write is reported.
  if (thrown_) std::rethrow_exception(std::exchange(thrown_, nullptr));
  if (failure_) return *failure_;
  return {};
}

}  // namespace memmerge
