/*
 * Starts a second copy of the running test executable with the test filter set below, waits for it
 * to exit and closes both handles, so the returned id belongs to a process that has ended.
 */
#include "support/windows_process.h"

#include <windows.h>

#include <stdexcept>
#include <string>

namespace memmerge::testing {

std::uint64_t EndedWindowsProcessId() {
  // The test program itself, asked for no test: it ends at once.
  wchar_t self[MAX_PATH];
  if (::GetModuleFileNameW(nullptr, self, MAX_PATH) == 0) throw std::runtime_error("no module file name");
  // CreateProcessW may write into its command line, so it gets the string's own writable buffer.
  std::wstring command = L"\"" + std::wstring(self) + L"\" --gtest_filter=None.None";
  STARTUPINFOW startup{};
  // CreateProcessW reads cb as the size of the structure and needs it set.
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!::CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr, &startup,
                        &process)) {
    throw std::runtime_error("cannot start a process");
  }
  ::WaitForSingleObject(process.hProcess, INFINITE);
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);
  return process.dwProcessId;
}

}  // namespace memmerge::testing
