// A console's Ctrl-Break (as Ctrl-C and closing the console) in the middle of a write:
// the process ends with 130, the file being written is gone, the target as it was, and
// standard error says what was interrupted. Run in a process of its own, this test
// program started again for the child's part alone.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "base/file_io.h"
#include "base/output_file.h"
#include "support/temp_dir.h"

namespace memmerge {
namespace {

using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

namespace fs = std::filesystem;

constexpr char kChildDirectory[] = "MEMMERGE_INTERRUPTION_CHILD";
constexpr char kNoEvent[] = "no console event arrived; ended through the handler's own path\n";

// The child's part, run only by the test below: writes a staged file over OUT, then
// sends its own process group a Ctrl-Break. Where the system (wine) does not deliver the
// event, it ends the process the way the handler does and says so.
TEST(Interruption, DISABLED_ChildBody) {
  const char* directory = std::getenv(kChildDirectory);
  ASSERT_NE(directory, nullptr);
  platform::HandleInterruptions("interrupted: no file was being written\n");
  auto staged = StagedOutputFile::Create(fs::path(directory) / "OUT");
  ASSERT_TRUE(staged) << EnglishText(staged.error());
  ASSERT_TRUE(staged->Write(std::vector<std::uint8_t>(1 << 20, 7)));
  if (::GenerateConsoleCtrlEvent(CTRL_BREAK_EVENT, ::GetCurrentProcessId())) ::Sleep(10000);
  std::cerr << kNoEvent << std::flush;
  platform::EndInterrupted(platform::Interruption::Interrupt);
}

TEST(Interruption, ACtrlBreakRemovesTheFileBeingWritten) {
  TempDir dir;
  WriteBytes(dir / "OUT", {'e', 'a', 'r', 'l', 'i', 'e', 'r'});
  const fs::path err_path = dir.path().parent_path() / (dir.path().filename().string() + ".err");

  wchar_t self[MAX_PATH];
  ASSERT_NE(::GetModuleFileNameW(nullptr, self, MAX_PATH), 0u);
  std::wstring command =
      L"\"" + std::wstring(self) + L"\" --gtest_also_run_disabled_tests --gtest_filter=Interruption.DISABLED_ChildBody";
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  const HANDLE err = ::CreateFileW(err_path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS,
                                   FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(err, INVALID_HANDLE_VALUE);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = err;  // gtest's report, not looked at
  startup.hStdError = err;
  ::SetEnvironmentVariableW(L"MEMMERGE_INTERRUPTION_CHILD", dir.path().c_str());
  PROCESS_INFORMATION process{};
  // A process group of its own, so that the event reaches the child alone.
  const BOOL started = ::CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, CREATE_NEW_PROCESS_GROUP,
                                        nullptr, nullptr, &startup, &process);
  ::SetEnvironmentVariableW(L"MEMMERGE_INTERRUPTION_CHILD", nullptr);
  ::CloseHandle(err);
  ASSERT_TRUE(started);
  ASSERT_EQ(::WaitForSingleObject(process.hProcess, 60000), WAIT_OBJECT_0);
  DWORD status = 0;
  ::GetExitCodeProcess(process.hProcess, &status);
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);

  std::ifstream err_file(err_path, std::ios::binary);
  const std::string printed((std::istreambuf_iterator<char>(err_file)), std::istreambuf_iterator<char>());
  err_file.close();
  fs::remove(err_path);
  EXPECT_EQ(status, 130u) << printed;
  EXPECT_NE(
      printed.find("interrupted: " + DisplayPath(dir / "OUT") + " was not finished; its partial file is removed\n"),
      std::string::npos)
      << printed;
  if (printed.find(kNoEvent) != std::string::npos) std::cout << "note: " << kNoEvent;
  // Nothing but the earlier file: the partial one went with the process.
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir.path())) names.push_back(DisplayPath(entry.path().filename()));
  EXPECT_EQ(names, std::vector<std::string>{"OUT"});
  EXPECT_EQ(ReadBytes(dir / "OUT"), (std::vector<std::uint8_t>{'e', 'a', 'r', 'l', 'i', 'e', 'r'}));
}

}  // namespace
}  // namespace memmerge
