// What only Windows does: device names and forbidden characters, paths beyond 260
// characters, files held by other programs and read-only files.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "base/file_io.h"
#include "base/output_file.h"
#include "base/platform/platform.h"
#include "support/temp_dir.h"
#include "support/windows_process.h"

namespace memmerge::platform {
namespace {

using memmerge::testing::ReadBytes;
using memmerge::testing::TempDir;
using memmerge::testing::WriteBytes;

TEST(WindowsPlatform, NamesWindowsRefusesAreNamedBeforeAnythingIsCreated) {
  struct Case {
    const char* name;
    std::wstring path;
    const char* reason;  // empty: allowed
  };
  // A device name counts only as the whole name or the part before the first dot, in any letter
  // case. CONSOLE.MEM, COM10.MEM and A.CON pass, while NUL.MEM and NUL.MEMA0001.MEM are refused.
  // The last element of the path is checked, and so is a folder, as LPT1 shows.
  const Case cases[] = {
      {"a merged file", L"C:\\temp\\\u03a3A0001.MEM", ""},
      {"relative, forward slashes", L"out/\u03a3A.MEM", ""},
      {"network share", L"\\\\server\\share\\A.MEM", ""},
      {"long-path prefix", L"\\\\?\\C:\\temp\\A.MEM", ""},
      {"device names inside longer names", L"C:\\CONSOLE.MEM", ""},
      {"COM10 is no device", L"C:\\COM10.MEM", ""},
      {"a device as extension", L"C:\\A.CON", ""},
      {"NUL", L"C:\\temp\\NUL", "\"NUL\" is the name of a device on Windows"},
      {"any letter case", L"C:\\temp\\nul", "\"nul\" is the name of a device on Windows"},
      {"with an extension", L"C:\\temp\\NUL.MEM", "\"NUL.MEM\" is the name of a device on Windows"},
      {"prefix NUL.MEM before the name", L"NUL.MEMA0001.MEM",
       "\"NUL.MEMA0001.MEM\" is the name of a device on Windows"},
      {"CON", L"c:\\Con.mem", "\"Con.mem\" is the name of a device on Windows"},
      {"AUX with a blank", L"AUX .txt", "\"AUX .txt\" is the name of a device on Windows"},
      {"COM1", L"C:\\x\\COM1.MEM", "\"COM1.MEM\" is the name of a device on Windows"},
      {"LPT1 as a folder", L"C:\\LPT1\\A.MEM", "\"LPT1\" is the name of a device on Windows"},
      {"COM superscript one", L"C:\\COM\u00b9", "\"COM\u00b9\" is the name of a device on Windows"},
      {"the console's input", L"CONIN$", "\"CONIN$\" is the name of a device on Windows"},
      {"the device namespace", L"\\\\.\\NUL", "\"NUL\" is the name of a device on Windows"},
      {"less than", L"C:\\temp\\a<b.MEM", "\"a<b.MEM\" holds '<', which Windows does not allow in a name"},
      {"greater than", L"C:\\a>b", "\"a>b\" holds '>', which Windows does not allow in a name"},
      {"colon: a data stream", L"C:\\temp\\a:b.MEM", "\"a:b.MEM\" holds ':', which Windows does not allow in a name"},
      {"quote", L"C:\\\"q\".MEM", "\"\"q\".MEM\" holds '\"', which Windows does not allow in a name"},
      {"bar", L"C:\\x|y\\A.MEM", "\"x|y\" holds '|', which Windows does not allow in a name"},
      {"question mark", L"C:\\temp\\\u03a3?", "\"\u03a3?\" holds '?', which Windows does not allow in a name"},
      {"star", L"C:\\*.MEM", "\"*.MEM\" holds '*', which Windows does not allow in a name"},
      {"tab", L"C:\\a\tb.MEM", "\"a\tb.MEM\" holds control character U+0009, which Windows does not allow in a name"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto status = CheckNewFileName(std::filesystem::path(c.path));
    // An allowed name has no reason, so the empty string stands for success.
    EXPECT_EQ(status ? std::string() : English(status.error().reason), c.reason);
  }
  // The window says it in Japanese, the control character too.
  const auto tab = CheckNewFileName(std::filesystem::path(L"C:\\a\tb.MEM"));
  ASSERT_FALSE(tab);
  // The same reason in Japanese names the control character by its code point, just as the English
  // does.
  EXPECT_EQ(Japanese(tab.error().reason), "「a\tb.MEM」に Windows の名前に使えない文字 (制御文字 U+0009) があります");
  const auto device = CheckNewFileName(std::filesystem::path(L"C:\\x\\nul.mem"));
  ASSERT_FALSE(device);
  EXPECT_EQ(Japanese(device.error().reason), "「nul.mem」は Windows ではデバイスの名前です");
}

TEST(WindowsPlatform, StagedOutputRefusesADeviceNameAndTouchesNothing) {
  TempDir dir;
  // Two device names and a forbidden character. All three must fail with the write error before
  // any temporary file is made.
  for (const char* name : {"NUL.MEMA.MEM", "con", "a?.MEM"}) {
    SCOPED_TRACE(name);
    const auto target = dir / name;
    const auto output = StagedOutputFile::Create(target);
    ASSERT_FALSE(output);
    EXPECT_EQ(output.error().kind, ErrorKind::WriteFailed);
    // rfind at position 0 matches only at the start, so this checks the prefix and leaves the
    // system's wording free.
    EXPECT_EQ(EnglishText(output.error()).rfind(DisplayPath(target) + ": cannot create a file of this name: ", 0), 0u)
        << EnglishText(output.error());
  }
  // No temporary file was left behind by any of the three attempts.
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

// Windows' own limit is 260 characters; a folder of recordings deep in a network share
// easily goes past it.
TEST(WindowsPlatform, PathsLongerThan260CharactersWork) {
  TempDir dir;
  // Segments are appended until the path passes 300 characters, well over the 260 limit.
  std::filesystem::path deep = dir.path();
  while (deep.native().size() < 300) deep /= L"\u6e2c\u5b9a\u30c7\u30fc\u30bf-0123456789-abcdefghij";
  // Made with the prefix: the standard library alone stops at 260.
  std::filesystem::create_directories(L"\\\\?\\" + deep.native());

  const auto target = deep / L"\u03a3A0001.MEM";
  auto output = StagedOutputFile::Create(target);
  ASSERT_TRUE(output) << EnglishText(output.error());
  ASSERT_TRUE(output->Write(std::vector<std::uint8_t>{1, 2, 3}));
  // Staging, writing and putting the file in place all succeed at this depth.
  ASSERT_TRUE(output->Commit()) << DisplayPath(target);

  std::vector<std::string> names;
  const auto listed = ListDirectory(deep, [&](const DirectoryEntry& entry) { names.emplace_back(entry.name()); });
  ASSERT_TRUE(listed) << English(listed.error().reason);
  // Listed by its name in UTF-8, and opened again by that name.
  const std::string name = "\u03a3A0001.MEM";
  ASSERT_NE(std::find(names.begin(), names.end(), name), names.end());
  // The name from the listing, turned back into a path, opens the same three-byte file.
  const auto file = ReadOnlyFile::Open(deep / PathFromUtf8(name));
  ASSERT_TRUE(file) << EnglishText(file.error());
  EXPECT_EQ(file->size(), 3u);
  // RemoveFile reaches the long path as well. The folders above it are then removed from the
  // deepest up, each with the prefix.
  EXPECT_TRUE(RemoveFile(target));
  // The standard library cannot remove what it could not make either.
  for (auto folder = deep; folder != dir.path(); folder = folder.parent_path()) {
    ::RemoveDirectoryW((L"\\\\?\\" + folder.native()).c_str());
  }
}

// What another program does when it opens a file and shares nothing.
class HeldFile {
 public:
  // With share 0, no other open of the file succeeds while this handle is held. The destructor
  // closes the handle only if the open succeeded.
  explicit HeldFile(const std::filesystem::path& path, DWORD share = 0)
      : handle_(::CreateFileW(path.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING, 0, nullptr)) {}
  ~HeldFile() {
    if (handle_ != INVALID_HANDLE_VALUE) ::CloseHandle(handle_);
  }
  // Tests assert this first, so a failed open does not look like a refusal by the code under test.
  bool held() const { return handle_ != INVALID_HANDLE_VALUE; }

 private:
  HANDLE handle_;
};

TEST(WindowsPlatform, AFileHeldWithoutSharingIsInUse) {
  TempDir dir;
  WriteBytes(dir / "A.MEM", {1, 2, 3});
  HeldFile other(dir / "A.MEM");
  ASSERT_TRUE(other.held());
  // ReadOnlyFile::Open is refused while the handle is held, and the error is given in both English
  // and Japanese.
  const auto file = ReadOnlyFile::Open(dir / "A.MEM");
  ASSERT_FALSE(file);
  EXPECT_EQ(EnglishText(file.error()),
            DisplayPath(dir / "A.MEM") + ": cannot open: the file is in use by another program");
  EXPECT_EQ(JapaneseText(file.error()),
            DisplayPath(dir / "A.MEM") + ": 開けません: ファイルは別のプログラムで使用中です");
  std::uint8_t bytes[4];
  // ReadFileStart fails at its open step, with the same reason text.
  const auto start = ReadFileStart(dir / "A.MEM", bytes);
  ASSERT_FALSE(start);
  EXPECT_EQ(start.error().step, FileStartFailure::Open);
  EXPECT_EQ(English(start.error().system.reason), "the file is in use by another program");
}

TEST(WindowsPlatform, AReadOnlyFileIsNotDeleted) {
  TempDir dir;
  WriteBytes(dir / "A.MEM", {1});
  // With the read-only attribute set, RemoveFile fails rather than clearing the attribute itself.
  ASSERT_TRUE(::SetFileAttributesW((dir / "A.MEM").c_str(), FILE_ATTRIBUTE_READONLY));
  const auto removed = RemoveFile(dir / "A.MEM");
  ASSERT_FALSE(removed);
  EXPECT_EQ(English(removed.error().reason), "the file is read-only");
  // The refused removal leaves the content whole.
  EXPECT_EQ(ReadBytes(dir / "A.MEM"), std::vector<std::uint8_t>{1});
  ::SetFileAttributesW((dir / "A.MEM").c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST(WindowsPlatform, ProcessIdsOfEndedProcessesAreNotAlive) {
  // A process that has ended is not alive, while the current one is.
  EXPECT_FALSE(ProcessAlive(memmerge::testing::EndedWindowsProcessId()));
  EXPECT_TRUE(ProcessAlive(::GetCurrentProcessId()));
}

}  // namespace
}  // namespace memmerge::platform
