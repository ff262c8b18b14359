#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>

namespace memmerge::testing {

/// How a child process ended.
struct ChildEnd {
  bool exited = false;     // returned from its body
  int exit_status = 0;     // when exited
  int signal = 0;          // the signal that ended it, when not exited
  bool timed_out = false;  // still running at the deadline; it was killed
  std::string report;      // what the body returned
};

/// How a child of RunInChild ends after its body.
enum class ChildExit {
  Immediately,  // _exit: no exit handlers run, nor the test framework's
  Normally,     // exit: the exit handlers of the libraries it used run, as in a program that returns from main
};

/// Runs body in a forked child and waits for it, at most limit; a child that is still
/// running then is killed, so a test never hangs. The child ends with status 0 and
/// body's text as report, as how says. Only for a single-threaded test process.
ChildEnd RunInChild(const std::function<std::string()>& body, std::chrono::seconds limit = std::chrono::seconds(120),
                    ChildExit how = ChildExit::Immediately);

/// The id of a process that has ended and been reaped: no process has it for now.
pid_t EndedProcessId();

/// Makes the calling process an ordinary user: when it is the superuser it becomes
/// "nobody" (65534), so that permissions stop it as they stop a user. Meant for a
/// child of RunInChild. Empty on success, else why not.
std::string BecomeOrdinaryUser();

}  // namespace memmerge::testing
