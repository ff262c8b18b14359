// Paths joined and quoted as Windows writes them.
#include <windows.h>

#include <shellapi.h>

#include <gtest/gtest.h>

#include <string>

#include "base/file_io.h"
#include "base/platform/platform.h"

namespace memmerge {
namespace {

TEST(PathInDirectory, JoinsWithOneSeparatorOnWindows) {
  struct Case {
    const wchar_t* directory;
    const char* name;
    const char* expected;
  };
  const Case cases[] = {
      {L"C:\\data\\master", "A.MEM", "C:\\data\\master\\A.MEM"},
      {L"C:\\data\\master\\", "A.MEM", "C:\\data\\master\\A.MEM"},  // ends in the separator already
      {L"C:/data/master/", "A.MEM", "C:/data/master/A.MEM"},        // or in the other one
      {L"C:\\", "A.MEM", "C:\\A.MEM"},                              // a drive's root
      {L"C:", "A.MEM", "C:A.MEM"},                                  // the drive's current directory
      {L"\\\\server\\share", "A.MEM", "\\\\server\\share\\A.MEM"},
      {L"D:\\\u6e2c\u5b9a", "\u03a3A.MEM", "D:\\\u6e2c\u5b9a\\\u03a3A.MEM"},  // names in any script
      {L"", "A.MEM", "A.MEM"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(DisplayPath(platform::PathInDirectory(c.directory, c.name)), c.expected);
  }
}

// The argument as the user pastes it into cmd.exe, and what the program then reads of it
// (the system's own splitting of a command line, which the programs use).
TEST(ShellArgument, QuotesForCmdWithTheSystemsSeparators) {
  struct Case {
    const wchar_t* path;
    const char* quoted;
    const wchar_t* read;
  };
  const Case cases[] = {
      {L"C:\\temp\\demo\\master", "\"C:\\temp\\demo\\master\"", L"C:\\temp\\demo\\master"},
      {L"C:/temp/demo dir/master", "\"C:\\temp\\demo dir\\master\"", L"C:\\temp\\demo dir\\master"},
      {L"C:\\a&b (x)\\it's", "\"C:\\a&b (x)\\it's\"", L"C:\\a&b (x)\\it's"},
      {L"D:\\\u6e2c\u5b9a \u03a3", "\"D:\\\u6e2c\u5b9a \u03a3\"", L"D:\\\u6e2c\u5b9a \u03a3"},
      {L"C:\\", "\"C:\\\\\"", L"C:\\"},  // a closing quote after a backslash is still one
      {L"\\\\server\\share\\dir\\\\", "\"\\\\server\\share\\dir\\\\\\\\\"", L"\\\\server\\share\\dir\\\\"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.quoted);
    const std::string quoted = platform::ShellArgument(c.path);
    EXPECT_EQ(quoted, c.quoted);
    const std::wstring line = L"memmerge.exe " + platform::PathFromUtf8(quoted).native() + L" next";
    int count = 0;
    wchar_t** args = ::CommandLineToArgvW(line.c_str(), &count);
    ASSERT_NE(args, nullptr);
    ASSERT_EQ(count, 3);
    EXPECT_EQ(std::wstring(args[1]), c.read);
    EXPECT_EQ(std::wstring(args[2]), L"next");
    ::LocalFree(args);
  }
}

}  // namespace
}  // namespace memmerge
