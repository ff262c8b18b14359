/*
 * Converts text between UTF-8 and UTF-16, turns GetLastError codes into the program's messages,
 * and rewrites paths that are too long for the plain wide-character calls. Each conversion calls
 * the system twice: once with no buffer to learn the size, then again to fill a string of that
 * size. FromWindowsError names the common codes from the message table and passes any other code
 * to DescribedByWindows, which asks the system for its own text. SystemPath leaves short paths as
 * they are and makes long ones absolute with the "\\?\" prefix.
 */
#include "base/platform/windows/windows_text.h"

#include <string>

namespace memmerge::platform::windows {

std::wstring WideFromUtf8(std::string_view text) {
  // An empty input returns at once, because a call with a length of zero fails and reports a size
  // of 0.
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  // The explicit length, rather than -1, keeps any terminating null out of the count, so the
  // result ends exactly where the text does.
  const int wide_size = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(wide_size), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, text.data(), size, wide.data(), wide_size);
  return wide;
}

std::string Utf8FromWide(std::wstring_view text) {
  // The same two-call pattern runs in the other direction, and empty input again returns before
  // any system call.
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  const int narrow_size = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
  std::string narrow(static_cast<std::size_t>(narrow_size), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text.data(), size, narrow.data(), narrow_size, nullptr, nullptr);
  return narrow;
}

namespace {

// ERROR_DISK_QUOTA_EXCEEDED, which mingw-w64's headers leave out.
constexpr DWORD kDiskQuotaExceeded = 1295;

// The system's own words for a code the table does not name: English where the system
// has them, else in its own language, with the number to look up.
Message DescribedByWindows(DWORD error) {
  wchar_t* buffer = nullptr;
  const DWORD flags = FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
  // The first request asks for the US English text; language 0 in the second request lets the
  // system choose, in its own order, when no English text exists for the code.
  DWORD length = ::FormatMessageW(flags, nullptr, error, MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US),
                                  reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  if (length == 0) {
    length = ::FormatMessageW(flags, nullptr, error, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  }
  std::string text = length == 0 ? std::string("unknown error") : Utf8FromWide({buffer, length});
  // FORMAT_MESSAGE_ALLOCATE_BUFFER makes the system allocate the text, so it is released with
  // LocalFree once it has been copied into UTF-8.
  if (buffer != nullptr) ::LocalFree(buffer);
  // The table's style: no final period or line end, first letter as the system has it.
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' || text.back() == '.')) {
    text.pop_back();
  }
  return Msg(MessageId::SystemWindowsError, text, static_cast<unsigned long>(error));
}

}  // namespace

SystemError FromWindowsError(DWORD error) {
  switch (error) {
    // Only NotFound and AlreadyExists get their own SystemCode; every other case, access denied
    // included, is Other and differs only in its message.
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
      return {SystemCode::NotFound, Msg(MessageId::SystemNoSuchFile)};
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
      return {SystemCode::NotFound, Msg(MessageId::SystemNetworkPathNotFound)};
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return {SystemCode::AlreadyExists, Msg(MessageId::SystemFileExists)};
    case ERROR_ACCESS_DENIED:
      return {SystemCode::Other, Msg(MessageId::SystemPermissionDenied)};
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_USER_MAPPED_FILE:
      return {SystemCode::Other, Msg(MessageId::SystemFileInUse)};
    case ERROR_DIRECTORY:
      return {SystemCode::Other, Msg(MessageId::SystemNotDirectory)};
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return {SystemCode::Other, Msg(MessageId::SystemNoSpace)};
    case ERROR_FILE_TOO_LARGE:
      return {SystemCode::Other, Msg(MessageId::SystemFileTooLarge)};
    case kDiskQuotaExceeded:
      return {SystemCode::Other, Msg(MessageId::SystemQuotaExceeded)};
    case ERROR_WRITE_PROTECT:
      return {SystemCode::Other, Msg(MessageId::SystemReadOnlyFileSystem)};
    case ERROR_NOT_READY:
      return {SystemCode::Other, Msg(MessageId::SystemDeviceNotReady)};
    case ERROR_CRC:
    case ERROR_IO_DEVICE:
    case ERROR_READ_FAULT:
    case ERROR_WRITE_FAULT:
    case ERROR_SECTOR_NOT_FOUND:
      return {SystemCode::Other, Msg(MessageId::SystemInputOutput)};
    case ERROR_FILENAME_EXCED_RANGE:
      return {SystemCode::Other, Msg(MessageId::SystemNameTooLong)};
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
      return {SystemCode::Other, Msg(MessageId::SystemInvalidName)};
    case ERROR_TOO_MANY_OPEN_FILES:
      return {SystemCode::Other, Msg(MessageId::SystemTooManyOpenFiles)};
    case ERROR_BUSY:
      return {SystemCode::Other, Msg(MessageId::SystemBusy)};
    default:
      return {SystemCode::Other, DescribedByWindows(error)};
  }
}

std::wstring SystemPath(const std::filesystem::path& path) {
  std::wstring text = path.native();
  // A path that already has one of these prefixes is passed to the system literally, so it is
  // returned unchanged.
  if (text.starts_with(L"\\\\?\\") || text.starts_with(L"\\\\.\\")) return text;
  // The size query counts the terminating null, while a successful fill returns the length without
  // it, so written >= needed means the buffer was too small.
  const DWORD needed = ::GetFullPathNameW(text.c_str(), 0, nullptr, nullptr);
  if (needed == 0) return text;
  std::wstring full(needed, L'\0');
  const DWORD written = ::GetFullPathNameW(text.c_str(), needed, full.data(), nullptr);
  if (written == 0 || written >= needed) return text;
  full.resize(written);
  // A directory's own limit is 12 characters less, room for an 8.3 name inside it.
  if (full.size() < MAX_PATH - 12) return text;
  if (full.starts_with(L"\\\\.\\") || full.starts_with(L"\\\\?\\")) return full;
  // A UNC path such as \\server\share\x becomes \\?\UNC\server\share\x.
  if (full.starts_with(L"\\\\")) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

}  // namespace memmerge::platform::windows
