// Console control events on Windows: an interruption removes the files being written
// before the process ends. Windows has no signal for a file size limit or a closed pipe;
// a write there fails with an error of its own.
#include "base/platform/windows/windows_text.h"  // windows.h, before the other system headers

#include <string>

#include "base/platform/platform.h"
#include "base/platform/staged_registry.h"

namespace memmerge::platform {
namespace {

// Made before the handler is installed; the handler only reads it.
std::string* nothing_line = nullptr;

void WriteToStandardError(const std::string& text) {
  const HANDLE error = ::GetStdHandle(STD_ERROR_HANDLE);
  if (error == nullptr || error == INVALID_HANDLE_VALUE) return;
  DWORD mode = 0;
  if (::GetConsoleMode(error, &mode)) {
    // As StandardStreams does: UTF-16 shows on any console code page.
    const std::wstring wide = windows::WideFromUtf8(text);
    DWORD written = 0;
    ::WriteConsoleW(error, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
    return;
  }
  DWORD written = 0;
  ::WriteFile(error, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

// The writer holds the file without shared deletion, so it goes through the writer's own
// handle: marked, it is deleted when the process ends and closes the handle.
void Remove(const detail::StagedEntry& entry) {
  const auto handle = reinterpret_cast<HANDLE>(entry.handle.load());
  if (handle != INVALID_HANDLE_VALUE) {
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = TRUE;
    if (::SetFileInformationByHandle(handle, FileDispositionInfo, &disposition, sizeof disposition)) return;
  }
  ::DeleteFileW(entry.path.c_str());
}

int RemoveAll(bool print, bool free) {
  int removed = 0;
  for (int index = 0; index < detail::kPlaces; ++index) {
    detail::StagedEntry* entry = detail::Take(index);
    if (entry == nullptr) continue;
    Remove(*entry);
    if (print) WriteToStandardError(entry->line);
    ++removed;
    if (free) delete entry;
  }
  return removed;
}

// Runs on a thread of its own that the system starts for the event.
BOOL WINAPI OnConsoleEvent(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      EndInterrupted(Interruption::Interrupt);
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      EndInterrupted(Interruption::HangUp);
    default:
      return FALSE;
  }
}

}  // namespace

void HandleInterruptions(std::string_view line) {
  if (nothing_line == nullptr) nothing_line = new std::string(line);
  ::SetConsoleCtrlHandler(&OnConsoleEvent, TRUE);
}

int WatchStagedFile(const std::filesystem::path& path, std::string_view line) {
  return detail::Watch(windows::SystemPath(path), line);
}

void SetStagedFileHandle(int registration, const File& file) { detail::SetHandle(registration, file.native()); }

void ForgetStagedFile(int registration) { detail::Forget(registration); }

int RemoveStagedFiles() { return RemoveAll(false, true); }

void EndInterrupted(Interruption cause) {
  detail::BeginEnding();
  const bool print = cause != Interruption::BrokenPipe;
  if (RemoveAll(print, false) == 0 && print && nothing_line != nullptr) WriteToStandardError(*nothing_line);
  ::ExitProcess(static_cast<UINT>(cause));
}

}  // namespace memmerge::platform
