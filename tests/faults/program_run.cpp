/*
 * Starts the memmerge build as a child process and collects how it ends. The constructor makes
 * pipes for standard error and, unless an output file is named, for standard output, then forks.
 * In the child it resets every signal to its default, clears the signal mask, applies the
 * file-size limit, redirects output and executes the program; the parent keeps only the read ends.
 * Wait drains both pipes until each reaches end of file or the deadline passes, then reaps the
 * child and records its exit status or signal. The destructor kills and reaps the child only if
 * Wait has not reaped it.
 */
#include "program_run.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <thread>

namespace memmerge::testing {

Program::Program(const Launch& launch) {
  int out[2] = {-1, -1};
  int err[2] = {-1, -1};
  // When out_file is set, no output pipe is made, so out stays {-1, -1} and the later close of
  // out[1] is skipped.
  if (::pipe(err) != 0 || (launch.out_file.empty() && ::pipe(out) != 0)) {
    throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
  }
  if (launch.out_reader_closed) {
    ::close(out[0]);
    out[0] = -1;
  }
  std::vector<std::string> words = {MEMMERGE_PROGRAM};
  words.insert(words.end(), launch.args.begin(), launch.args.end());
  std::vector<char*> argv;
  // argv points into the strings of words, so words must stay alive and unchanged until execv,
  // which happens inside this scope.
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  pid_ = ::fork();
  if (pid_ < 0) throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
  if (pid_ == 0) {
    for (int signal = 1; signal < NSIG; ++signal) ::signal(signal, SIG_DFL);
    sigset_t none;
    ::sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    const rlimit size{launch.file_size_limit, launch.file_size_limit};
    ::setrlimit(RLIMIT_FSIZE, &size);
    const int out_fd = launch.out_file.empty() ? out[1] : ::open(launch.out_file.c_str(), O_WRONLY);
    // Exit code 126 marks a failed redirection and 127 a failed execv, so a test can tell these
    // apart from the program's own codes.
    if (out_fd < 0 || ::dup2(out_fd, STDOUT_FILENO) < 0 || ::dup2(err[1], STDERR_FILENO) < 0) ::_exit(126);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  // The parent must close its write ends, or read would never return end of file after the child
  // exits and Wait would run to its deadline.
  if (out[1] >= 0) ::close(out[1]);
  ::close(err[1]);
  out_ = out[0];
  err_ = err[0];
}

Program::~Program() {
  if (!waited_ && pid_ > 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  if (out_ >= 0) ::close(out_);
  if (err_ >= 0) ::close(err_);
}

void Program::Signal(int signal) const { ::kill(pid_, signal); }

ProgramEnd Program::Wait(std::chrono::seconds limit) {
  ProgramEnd end;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  std::string* texts[2] = {&end.out, &end.err};
  int* fds[2] = {&out_, &err_};
  while (out_ >= 0 || err_ >= 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(pid_, SIGKILL);
      end.timed_out = true;
      break;
    }
    pollfd ready[2] = {{out_, POLLIN, 0}, {err_, POLLIN, 0}};
    // The 50 ms poll timeout rechecks the deadline at least that often; a timeout or poll error
    // simply loops again.
    if (::poll(ready, 2, 50) <= 0) continue;
    for (int i = 0; i < 2; ++i) {
      // A pipe already closed holds -1; poll ignores negative descriptors, and this check also
      // skips reading from it.
      if (*fds[i] < 0 || ready[i].revents == 0) continue;
      char buffer[4096];
      const ssize_t got = ::read(*fds[i], buffer, sizeof buffer);
      if (got > 0) {
        texts[i]->append(buffer, static_cast<std::size_t>(got));
      } else if (got == 0 || errno != EINTR) {
        ::close(*fds[i]);
        *fds[i] = -1;
      }
    }
  }
  // After a timeout the child has been sent SIGKILL, so this waitpid returns once it dies; any
  // pipe still open is closed by the destructor.
  int status = 0;
  ::waitpid(pid_, &status, 0);
  waited_ = true;
  end.exited = WIFEXITED(status);
  end.status = end.exited ? WEXITSTATUS(status) : -1;
  end.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  return end;
}

// The temporary Program lives until Wait returns, then its destructor closes the pipes.
ProgramEnd RunProgram(const Launch& launch) { return Program(launch).Wait(); }

}  // namespace memmerge::testing
