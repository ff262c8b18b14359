#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace memmerge::testing {

/// How memmerge is started: its arguments, where its standard output goes and the limits
/// it runs under. Every signal starts with the system's default disposition, whatever the
/// test program's own, so that what the program does with them is what is tested.
struct Launch {
  std::vector<std::string> args;
  /// A file that standard output is opened on ("/dev/full"); empty: a pipe the test reads.
  std::string out_file;
  /// Standard output a pipe whose reader is already closed.
  bool out_reader_closed = false;
  rlim_t file_size_limit = RLIM_INFINITY;
};

/// How the program ended and what it printed.
struct ProgramEnd {
  bool exited = false;
  int status = -1;  // when exited
  int signal = 0;   // the signal that ended it, when not exited
  bool timed_out = false;
  std::string out;
  std::string err;
};

/// The memmerge program of this build, started as a process of its own.
class Program {
 public:
  explicit Program(const Launch& launch);
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;
  /// Kills a program that is still running.
  ~Program();

  pid_t pid() const { return pid_; }
  void Signal(int signal) const;

  /// Reads its output until it ends, at most limit; a program still running then is
  /// killed.
  ProgramEnd Wait(std::chrono::seconds limit = std::chrono::seconds(120));

 private:
  pid_t pid_ = -1;
  int out_ = -1;  // the read ends of its standard output and error, or -1
  int err_ = -1;
  bool waited_ = false;
};

/// Runs the program to its end.
ProgramEnd RunProgram(const Launch& launch);

}  // namespace memmerge::testing
