// Signals on POSIX: a limit or a closed pipe becomes an error of the write, an
// interruption removes the files being written before the process ends.
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "base/platform/platform.h"
#include "base/platform/staged_registry.h"

namespace memmerge::platform {
namespace {

// Made before any handler is installed; the handler only reads it.
std::string* nothing_line = nullptr;

void WriteToStandardError(const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t wrote = ::write(STDERR_FILENO, text.data() + done, text.size() - done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) return;
    done += static_cast<std::size_t>(wrote);
  }
}

// Only calls that are safe in a signal handler: unlink, write; free only outside one.
int RemoveAll(bool print, bool free) {
  int removed = 0;
  for (int index = 0; index < detail::kPlaces; ++index) {
    detail::StagedEntry* entry = detail::Take(index);
    if (entry == nullptr) continue;
    ::unlink(entry->path.c_str());
    if (print) WriteToStandardError(entry->line);
    ++removed;
    if (free) delete entry;
  }
  return removed;
}

Interruption CauseOf(int signal) {
  switch (signal) {
    case SIGHUP:
      return Interruption::HangUp;
    case SIGTERM:
      return Interruption::Terminate;
    default:
      return Interruption::Interrupt;
  }
}

extern "C" void OnInterruption(int signal) { EndInterrupted(CauseOf(signal)); }

void Handle(int signal) {
  struct sigaction action {};
  // An interruption that is already ignored (nohup, a shell's background job) stays so.
  if (::sigaction(signal, nullptr, &action) == 0 && action.sa_handler == SIG_IGN) return;
  action = {};
  action.sa_handler = &OnInterruption;
  // One interruption at a time: a second signal waits until the first has ended it all.
  ::sigemptyset(&action.sa_mask);
  for (int other : {SIGINT, SIGTERM, SIGHUP}) ::sigaddset(&action.sa_mask, other);
  ::sigaction(signal, &action, nullptr);
}

}  // namespace

void HandleInterruptions(std::string_view line) {
  ::signal(SIGXFSZ, SIG_IGN);
  ::signal(SIGPIPE, SIG_IGN);
  if (nothing_line == nullptr) nothing_line = new std::string(line);
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) Handle(signal);
}

int WatchStagedFile(const std::filesystem::path& path, std::string_view line) {
  return detail::Watch(path.native(), line);
}

void SetStagedFileHandle(int, const File&) {}

void ForgetStagedFile(int registration) { detail::Forget(registration); }

int RemoveStagedFiles() { return RemoveAll(false, true); }

void EndInterrupted(Interruption cause) {
  detail::BeginEnding();
  const bool print = cause != Interruption::BrokenPipe;
  if (RemoveAll(print, false) == 0 && print && nothing_line != nullptr) WriteToStandardError(*nothing_line);
  ::_exit(static_cast<int>(cause));
}

}  // namespace memmerge::platform
