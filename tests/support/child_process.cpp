/*
 * Runs a test body in a forked child, gathering the text it returns through a pipe while polling
 * for the child's end, and kills it once the time limit passes. Also gives the id of a process
 * already reaped, and drops superuser rights to the nobody user and group.
 */
#include "support/child_process.h"

#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace memmerge::testing {
namespace {

// Retries after EINTR and carries on after short writes; any other failure or a zero-byte write
// ends it silently.
void WriteAll(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t wrote = ::write(fd, text.data() + done, text.size() - done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) return;
    done += static_cast<std::size_t>(wrote);
  }
}

}  // namespace

ChildEnd RunInChild(const std::function<std::string()>& body, std::chrono::seconds limit, ChildExit how) {
  int pipe_fds[2];
  if (::pipe(pipe_fds) != 0) return {false, 0, 0, false, std::string("pipe: ") + std::strerror(errno)};
  std::fflush(nullptr);  // else a child that ends normally writes what the parent had buffered once more
  const pid_t pid = ::fork();
  if (pid < 0) return {false, 0, 0, false, std::string("fork: ") + std::strerror(errno)};
  if (pid == 0) {
    ::close(pipe_fds[0]);
    WriteAll(pipe_fds[1], body());
    ::close(pipe_fds[1]);
    // std::exit runs the exit handlers and flushes stdio; _exit skips both.
    if (how == ChildExit::Normally) std::exit(0);
    ::_exit(0);
  }
  ::close(pipe_fds[1]);

  // Read the report while waiting: a long report must not block the child on a full pipe.
  ChildEnd end;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  bool open = true;
  for (;;) {
    int status = 0;
    // WNOHANG keeps the loop going, so the pipe is drained while the child runs.
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid) {
      end.exited = WIFEXITED(status);
      end.exit_status = end.exited ? WEXITSTATUS(status) : 0;
      end.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
      break;
    }
    // The blocking waitpid after SIGKILL reaps the child; exited stays false and timed_out is set.
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      end.timed_out = true;
      break;
    }
    // After end of file, only the child's end and the deadline are left to watch.
    if (!open) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      continue;
    }
    pollfd ready{pipe_fds[0], POLLIN, 0};
    // Waits at most 20 ms, so the child's end and the deadline are checked at about that interval.
    if (::poll(&ready, 1, 20) > 0) {
      char buffer[4096];
      const ssize_t got = ::read(pipe_fds[0], buffer, sizeof buffer);
      if (got > 0) {
        end.report.append(buffer, static_cast<std::size_t>(got));
      } else if (got == 0) {
        open = false;
      }
    }
  }
  // Whatever the child wrote before ending is still in the pipe; this reads it, and is skipped
  // once end of file was seen.
  char buffer[4096];
  ssize_t got = 0;
  while (open && (got = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0) end.report.append(buffer, got);
  ::close(pipe_fds[0]);
  return end;
}

pid_t EndedProcessId() {
  const pid_t pid = ::fork();
  // The child ends at once; the blocking wait reaps it, freeing its id.
  if (pid == 0) ::_exit(0);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return pid;
}

std::string BecomeOrdinaryUser() {
  // Not the superuser: nothing to change, and empty means success.
  if (::geteuid() != 0) return {};
  constexpr uid_t kNobody = 65534;
  // Groups first, then group, then user: once setuid succeeds, the process may no longer change
  // the others.
  if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) {
    return std::string("cannot become an ordinary user: ") + std::strerror(errno);
  }
  return {};
}

}  // namespace memmerge::testing
