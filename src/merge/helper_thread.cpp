/*
 * Runs one job at a time either on a second thread or inline on the caller's. Start fills the job_
 * slot and raises pending_ under mutex_, and Serve takes the job, runs it unlocked, stores any
 * exception and clears pending_. Wait blocks until pending_ is false and rethrows that exception.
 * The destructor waits for the same, then sets closing_ and joins.
 */
#include "merge/helper_thread.h"

#include <system_error>
#include <utility>

namespace memmerge {

HelperThread::HelperThread(bool second_thread) {
  if (!second_thread) return;
  try {
    // If the thread cannot be started, thread_ stays not joinable and Start runs every job inline.
    thread_ = std::thread([this] { Serve(); });
  } catch (const std::system_error&) {
    // Every job is then done on the calling thread.
  }
}

HelperThread::~HelperThread() {
  if (!thread_.joinable()) return;
  {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return !pending_; });
    closing_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

void HelperThread::Start(std::function<void()> job) {
  if (!thread_.joinable()) {
    try {
      job();
    } catch (...) {
      thrown_ = std::current_exception();
    }
    return;
  }
  {
    const std::lock_guard lock(mutex_);
    job_ = std::move(job);
    pending_ = true;
  }
  changed_.notify_all();
}

void HelperThread::Wait() {
  std::exception_ptr thrown;
  {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return !pending_; });
    thrown = std::exchange(thrown_, nullptr);
  }
  if (thrown) std::rethrow_exception(thrown);
}

void HelperThread::Serve() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return pending_ || closing_; });
    // Leaves only when no job is pending, so closing never drops a job that was handed over.
    if (!pending_) return;
    std::function<void()> job = std::move(job_);
    lock.unlock();
    std::exception_ptr thrown;
    try {
      job();
    } catch (...) {
      thrown = std::current_exception();
    }
    // The job and its captures are destroyed before pending_ clears, so they are released before
    // Wait returns.
    job = nullptr;
    lock.lock();
    thrown_ = thrown;
    pending_ = false;
    changed_.notify_all();
  }
}

}  // namespace memmerge
