#pragma once

#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

namespace memmerge {

/// A second thread for a share of the computing: the calling thread hands it one job,
/// does its own share meanwhile and waits for the job before it hands out the next. What
/// the job writes is the caller's to read once Wait returns.
///
/// Where no thread can be started (or none is asked for), the job is done on the calling
/// thread when it is handed over: the same work in another order, only slower.
class HelperThread {
 public:
  explicit HelperThread(bool second_thread = true);
  HelperThread(const HelperThread&) = delete;
  HelperThread& operator=(const HelperThread&) = delete;
  /// Waits for a job under way, then stops the thread.
  ~HelperThread();

  /// Hands job over; the job before must have been waited for.
  void Start(std::function<void()> job);
  /// Waits until the job handed over is done. Rethrows what it threw.
  void Wait();

 private:
  void Serve();

  std::mutex mutex_;
  std::condition_variable changed_;
  std::function<void()> job_;  // the job handed over, until it is done
  bool pending_ = false;       // a job handed over and not yet done
  bool closing_ = false;
  std::exception_ptr thrown_;
  std::thread thread_;  // not joinable where jobs are done on the calling thread
};

}  // namespace memmerge
