#include "merge/chunk_pipeline.h"

#include <algorithm>
#include <system_error>
#include <utility>

namespace memmerge {

ChunkPipeline::ChunkPipeline(std::int64_t chunk_count, std::size_t chunk_bytes, int buffer_count,
                             PrepareFunction prepare, WriteFunction write)
    : chunk_count_(std::max<std::int64_t>(chunk_count, 0)), prepare_(std::move(prepare)), write_(std::move(write)) {
  const int count = std::max(buffer_count, 2);
  buffers_.reserve(static_cast<std::size_t>(count));
  for (int b = 0; b < count; ++b) buffers_.emplace_back(chunk_bytes, false);
  prepared_chunk_.assign(buffers_.size(), -1);
  try {
    thread_ = std::thread([this] { DoQueued(); });
  } catch (const std::system_error&) {
    // Without a second thread every job is done in turn: the same output, only slower.
  }
  try {
    for (int b = 0; b < count && b < chunk_count_; ++b) Enqueue({Job::Prepare, b, b, 0});
  } catch (...) {
    Stop(true);  // no destructor runs for an object not made
    throw;
  }
}

ChunkPipeline::~ChunkPipeline() { Stop(true); }

std::span<std::uint8_t> ChunkPipeline::Next() {
  const auto b = static_cast<std::size_t>(next_ % static_cast<std::int64_t>(buffers_.size()));
  {
    std::unique_lock lock(mutex_);
    prepared_.wait(lock, [&] { return prepared_chunk_[b] == next_ || thrown_; });
  }
  RethrowFromThread();
  return {buffers_[b].data(), buffers_[b].size()};
}

void ChunkPipeline::Deliver(std::size_t bytes) { Release(bytes); }

void ChunkPipeline::Skip() { Release(std::nullopt); }

void ChunkPipeline::Release(std::optional<std::size_t> bytes) {
  const auto count = static_cast<std::int64_t>(buffers_.size());
  const std::int64_t chunk = next_++;
  const int b = static_cast<int>(chunk % count);
  if (bytes) Enqueue({Job::Write, b, chunk, *bytes});
  // The buffer takes the chunk that comes count chunks later, once it is written.
  if (chunk + count < chunk_count_) Enqueue({Job::Prepare, b, chunk + count, 0});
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
  PageBuffer& buffer = buffers_[static_cast<std::size_t>(job.buffer)];
  try {
    if (job.kind == Job::Prepare) {
      prepare_(job.chunk, {buffer.data(), buffer.size()});
    } else if (!failure_) {
      // failure_ is read by the calling thread only once this one has been joined.
      if (auto written = write_({buffer.data(), job.bytes}); !written) failure_ = written.error();
    }
  } catch (...) {
    const std::lock_guard lock(mutex_);
    if (!thrown_) thrown_ = std::current_exception();
  }
  if (job.kind == Job::Prepare) {
    {
      const std::lock_guard lock(mutex_);
      prepared_chunk_[static_cast<std::size_t>(job.buffer)] = job.chunk;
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
  if (failure_) return *failure_;
  return {};
}

}  // namespace memmerge
