// Files and directories on Windows, through the wide-character calls.
#include <algorithm>
#include <array>
#include <cwctype>
#include <memory>
#include <string>

#include "base/platform/platform.h"
#include "base/platform/windows/windows_text.h"

namespace memmerge::platform {

using windows::FromWindowsError;
using windows::LastError;
using windows::SystemPath;
using windows::Utf8FromWide;

namespace {

HANDLE Handle(const File& file) { return reinterpret_cast<HANDLE>(file.native()); }

File FileOf(HANDLE handle) { return File(reinterpret_cast<std::intptr_t>(handle)); }

// ReadFile and WriteFile count in DWORDs; a gibibyte a call stays well inside.
constexpr std::size_t kLargestCall = std::size_t{1} << 30;

OVERLAPPED At(std::uint64_t offset) {
  OVERLAPPED where{};
  where.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFu);
  where.OffsetHigh = static_cast<DWORD>(offset >> 32);
  return where;
}

SystemResult<std::size_t> ReadUpTo(HANDLE handle, std::uint64_t offset, std::span<std::uint8_t> out) {
  std::size_t done = 0;
  while (done < out.size()) {
    const auto chunk = static_cast<DWORD>(std::min(out.size() - done, kLargestCall));
    OVERLAPPED where = At(offset + done);
    DWORD got = 0;
    if (!::ReadFile(handle, out.data() + done, chunk, &got, &where)) {
      const DWORD error = ::GetLastError();
      if (error == ERROR_HANDLE_EOF) break;
      return FromWindowsError(error);
    }
    if (got == 0) break;
    done += got;
  }
  return done;
}

// Sharing everything, as POSIX does: a recorder's software may go on writing a file being
// read, and a source that is being read can still be deleted by the merge itself.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

HANDLE OpenExisting(const std::filesystem::path& path) {
  // Backup semantics lets a directory open too, so that it is named as one rather than
  // refused as "access denied".
  return ::CreateFileW(SystemPath(path).c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

}  // namespace

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    (void)Close();
    native_ = std::exchange(other.native_, kClosed);
  }
  return *this;
}

File::~File() { (void)Close(); }

SystemStatus File::Close() {
  if (native_ == kClosed) return {};
  const HANDLE handle = reinterpret_cast<HANDLE>(std::exchange(native_, kClosed));
  if (!::CloseHandle(handle)) return LastError();
  return {};
}

SystemResult<File> OpenForReading(const std::filesystem::path& path) {
  const HANDLE handle = OpenExisting(path);
  if (handle == INVALID_HANDLE_VALUE) return LastError();
  return FileOf(handle);
}

SystemResult<FileStatus> StatusOf(const File& file) {
  FileStatus status;
  // NUL, CON and COM1 open like files; only a disk file has a size and bytes of its own.
  if (::GetFileType(Handle(file)) != FILE_TYPE_DISK) return status;
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(Handle(file), &info)) return LastError();
  status.type = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? FileType::Directory : FileType::Regular;
  status.size = (std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
  return status;
}

SystemResult<std::size_t> ReadAt(const File& file, std::uint64_t offset, std::span<std::uint8_t> out) {
  return ReadUpTo(Handle(file), offset, out);
}

SystemResult<std::size_t, FileStartFailure> ReadFileStart(const std::filesystem::path& path,
                                                          std::span<std::uint8_t> out) {
  const HANDLE handle = OpenExisting(path);
  if (handle == INVALID_HANDLE_VALUE) return FileStartFailure{FileStartFailure::Open, LastError()};
  auto got = ReadUpTo(handle, 0, out);
  ::CloseHandle(handle);
  if (!got) return FileStartFailure{FileStartFailure::Read, got.error()};
  return *got;
}

SystemResult<File> CreateNewFile(const std::filesystem::path& path) {
  // Others may read the file being written but not delete it: that refusal is what tells
  // RemoveIfAbandoned in another process that the writer is still there. The byte-range
  // lock says the same to a program that only reads. DELETE lets an interruption mark
  // the file for deletion through this very handle (EndInterrupted).
  const HANDLE handle = ::CreateFileW(SystemPath(path).c_str(), GENERIC_WRITE | DELETE, FILE_SHARE_READ, nullptr,
                                      CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return LastError();
  OVERLAPPED whole{};
  ::LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &whole);
  return FileOf(handle);
}

SystemStatus WriteAll(File& file, std::span<const std::uint8_t> bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const auto chunk = static_cast<DWORD>(std::min(bytes.size() - done, kLargestCall));
    DWORD wrote = 0;
    if (!::WriteFile(Handle(file), bytes.data() + done, chunk, &wrote, nullptr)) return LastError();
    if (wrote == 0) return FromWindowsError(ERROR_DISK_FULL);
    done += wrote;
  }
  return {};
}

SystemStatus WriteAllAt(File& file, std::uint64_t offset, std::span<const std::uint8_t> bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const auto chunk = static_cast<DWORD>(std::min(bytes.size() - done, kLargestCall));
    OVERLAPPED where = At(offset + done);
    DWORD wrote = 0;
    if (!::WriteFile(Handle(file), bytes.data() + done, chunk, &wrote, &where)) return LastError();
    if (wrote == 0) return FromWindowsError(ERROR_DISK_FULL);
    done += wrote;
  }
  return {};
}

SystemStatus ShareWithOtherWriters(File& file, const std::filesystem::path& path) {
  // A handle's sharing cannot change while it is open: the file is opened again, sharing
  // reads and writes but still not deletion, which RemoveIfAbandoned in another process
  // keeps taking for a writer that is there. Appends go on where they were. Without
  // DELETE, which a library's own open (sharing no deletion) would be refused beside: an
  // interruption then leaves the file to the next run's clean-up. (No Windows build has
  // such a library yet.)
  LARGE_INTEGER position{};
  if (!::SetFilePointerEx(Handle(file), LARGE_INTEGER{}, &position, FILE_CURRENT)) return LastError();
  if (auto closed = file.Close(); !closed) return closed;
  const HANDLE handle =
      ::CreateFileW(SystemPath(path).c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return LastError();
  file = FileOf(handle);
  if (!::SetFilePointerEx(handle, position, nullptr, FILE_BEGIN)) return LastError();
  return {};
}

SystemStatus FlushToDisk(File& file) {
  if (!::FlushFileBuffers(Handle(file))) return LastError();
  return {};
}

namespace {

// Why Windows refused to replace or delete a file as "access denied": another program
// holds it open, or it is marked read-only; else the refusal as it stands.
SystemError WhyDenied(const std::wstring& name) {
  const DWORD attributes = ::GetFileAttributesW(name.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0) {
    return SystemError{SystemCode::Other, Msg(MessageId::SystemReadOnlyFile)};
  }
  const HANDLE probe = ::CreateFileW(name.c_str(), DELETE, kShareAll, nullptr, OPEN_EXISTING,
                                     FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (probe != INVALID_HANDLE_VALUE) {
    ::CloseHandle(probe);
    return FromWindowsError(ERROR_ACCESS_DENIED);
  }
  const DWORD error = ::GetLastError();
  return FromWindowsError(error == ERROR_SHARING_VIOLATION ? error : ERROR_ACCESS_DENIED);
}

}  // namespace

SystemStatus RenameOver(const std::filesystem::path& from, const std::filesystem::path& to) {
  const std::wstring target = SystemPath(to);
  // Write-through: the call returns once the rename is on the disk.
  if (::MoveFileExW(SystemPath(from).c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return {};
  }
  const DWORD error = ::GetLastError();
  if (error == ERROR_ACCESS_DENIED) return WhyDenied(target);
  return FromWindowsError(error);
}

SystemStatus RemoveFile(const std::filesystem::path& path) {
  const std::wstring name = SystemPath(path);
  if (::DeleteFileW(name.c_str())) return {};
  const DWORD error = ::GetLastError();
  if (error == ERROR_ACCESS_DENIED) return WhyDenied(name);
  return FromWindowsError(error);
}

SystemStatus MakeDirectory(const std::filesystem::path& path) {
  if (::CreateDirectoryW(SystemPath(path).c_str(), nullptr)) return {};
  return FromWindowsError(::GetLastError());
}

bool RemoveIfAbandoned(const std::filesystem::path& directory, std::string_view name) {
  const std::filesystem::path path = PathInDirectory(directory, name);
  // A writer that is still there holds the file without sharing deletion, so this open
  // fails; once it succeeds, the handle is the file that was checked, and deleting through
  // it cannot hit another file put under the same name meanwhile. A symbolic link is
  // opened as itself and left.
  const HANDLE handle = ::CreateFileW(SystemPath(path).c_str(), DELETE | FILE_READ_ATTRIBUTES, FILE_SHARE_READ, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  bool removed = false;
  BY_HANDLE_FILE_INFORMATION info{};
  if (::GetFileInformationByHandle(handle, &info) &&
      (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0) {
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = TRUE;
    removed = ::SetFileInformationByHandle(handle, FileDispositionInfo, &disposition, sizeof disposition) != 0;
  }
  ::CloseHandle(handle);
  return removed;
}

namespace {

// Names that Windows takes for a device in any directory and with any extension.
bool IsDeviceName(std::wstring_view component) {
  std::wstring base(component.substr(0, component.find(L'.')));
  while (!base.empty() && base.back() == L' ') base.pop_back();
  for (wchar_t& c : base) c = static_cast<wchar_t>(std::towupper(c));
  static constexpr std::array<std::wstring_view, 6> kNames = {L"CON", L"PRN", L"AUX", L"NUL", L"CONIN$", L"CONOUT$"};
  if (std::find(kNames.begin(), kNames.end(), base) != kNames.end()) return true;
  if (base.size() != 4 || !(base.starts_with(L"COM") || base.starts_with(L"LPT"))) return false;
  // COM1 to COM9, also written with the superscript digits ¹ ² ³, and COM0.
  const wchar_t digit = base[3];
  return (digit >= L'0' && digit <= L'9') || digit == L'\u00B9' || digit == L'\u00B2' || digit == L'\u00B3';
}

// The character that makes the name unusable, 0 when none does.
wchar_t ForbiddenCharacterIn(std::wstring_view component) {
  for (wchar_t c : component) {
    if (c < 0x20 || std::wstring_view(L"<>:\"|?*").find(c) != std::wstring_view::npos) return c;
  }
  return 0;
}

Message Shown(wchar_t c) {
  if (c < 0x20) {
    static const char kHex[] = "0123456789ABCDEF";
    return Msg(MessageId::ControlCharacter, std::string("U+00") + kHex[c >> 4] + kHex[c & 0xF]);
  }
  return Verbatim(std::string("'") + static_cast<char>(c) + "'");
}

}  // namespace

SystemStatus CheckNewFileName(const std::filesystem::path& path) {
  std::wstring_view rest = path.native();
  // What the system reads itself, before any name: "\\?\UNC\server\share", "\\?\",
  // "\\.\", "\\server\share", "C:".
  bool network = false;
  if (rest.starts_with(L"\\\\?\\UNC\\")) {
    rest.remove_prefix(8);
    network = true;
  } else if (rest.starts_with(L"\\\\?\\") || rest.starts_with(L"\\\\.\\")) {
    rest.remove_prefix(4);
  } else if (rest.starts_with(L"\\\\") || rest.starts_with(L"//")) {
    rest.remove_prefix(2);
    network = true;
  }
  for (int skip = network ? 2 : 0; skip > 0; --skip) {
    rest.remove_prefix(std::min(rest.size(), rest.find_first_not_of(L"\\/")));
    rest.remove_prefix(std::min(rest.size(), rest.find_first_of(L"\\/")));
  }
  if (!network && rest.size() >= 2 && rest[1] == L':' && std::iswalpha(rest[0])) rest.remove_prefix(2);

  while (!rest.empty()) {
    const std::size_t end = std::min(rest.size(), rest.find_first_of(L"\\/"));
    const std::wstring_view component = rest.substr(0, end);
    rest.remove_prefix(std::min(rest.size(), end + 1));
    if (component.empty() || component == L"." || component == L"..") continue;
    const std::string name = Utf8FromWide(component);
    if (const wchar_t c = ForbiddenCharacterIn(component); c != 0) {
      return SystemError{SystemCode::Other, Msg(MessageId::NameHasForbiddenCharacter, name, Shown(c))};
    }
    if (IsDeviceName(component)) return SystemError{SystemCode::Other, Msg(MessageId::NameIsDevice, name)};
    // What every Windows file system takes, in UTF-16 units.
    if (component.size() > 255) return SystemError{SystemCode::Other, Msg(MessageId::SystemNameTooLong)};
  }
  return {};
}

namespace {

// "\\.\COM1", "\\.\pipe\name", "\\.\PhysicalDrive0": the device namespace names devices
// and pipes, not files of a disk. Such a path is not opened to learn more: opening a
// pipe connects to the program that serves it.
bool InDeviceNamespace(std::wstring_view path) {
  return path.size() >= 4 && (path[0] == L'\\' || path[0] == L'/') && (path[1] == L'\\' || path[1] == L'/') &&
         path[2] == L'.' && (path[3] == L'\\' || path[3] == L'/');
}

// GetFinalPathNameByHandle's "\\?\C:\dir\name" as the user would write it, "C:\dir\name";
// "\\?\UNC\server\share" as "\\server\share". SystemPath adds the prefix again where
// the path is too long to go without.
std::filesystem::path WithoutLongPrefix(std::wstring path) {
  if (path.starts_with(L"\\\\?\\UNC\\")) return L"\\\\" + path.substr(8);
  if (path.starts_with(L"\\\\?\\")) return path.substr(4);
  return path;
}

SystemResult<std::filesystem::path> FinalPathOf(HANDLE handle) {
  std::wstring final(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = ::GetFinalPathNameByHandleW(handle, final.data(), static_cast<DWORD>(final.size()),
                                                     FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (length == 0) return LastError();
    if (length < final.size()) {
      final.resize(length);
      return WithoutLongPrefix(std::move(final));
    }
    final.resize(length + 1);
  }
}

}  // namespace

SystemResult<OutputPlace> InspectOutputPlace(const std::filesystem::path& path) {
  if (InDeviceNamespace(path.native())) return OutputPlace{PlaceKind::Device, path};
  const std::wstring name = SystemPath(path);
  const DWORD attributes = ::GetFileAttributesW(name.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = ::GetLastError();
    if (error == ERROR_FILE_NOT_FOUND) return OutputPlace{PlaceKind::Nothing, path};
    return FromWindowsError(error);
  }
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
    return OutputPlace{(attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? PlaceKind::Directory : PlaceKind::Regular, path};
  }
  // A symbolic link or a junction: opened without the flag that would open it as itself,
  // the handle is the file at its end, whose path the system then tells.
  const HANDLE handle = ::CreateFileW(name.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD error = ::GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
      return OutputPlace{PlaceKind::LinkToNothing, path};
    }
    return FromWindowsError(error);
  }
  const std::unique_ptr<void, BOOL (*)(HANDLE)> closer(handle, &::CloseHandle);
  if (::GetFileType(handle) != FILE_TYPE_DISK) return OutputPlace{PlaceKind::Device, path};
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(handle, &info)) return LastError();
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return OutputPlace{PlaceKind::Directory, path};
  auto final = FinalPathOf(handle);
  if (!final) return final.error();
  return OutputPlace{PlaceKind::Regular, std::move(*final)};
}

SystemStatus CheckCanCreateIn(const std::filesystem::path&) { return {}; }

std::size_t LongestNameIn(const std::filesystem::path&) { return 255; }

bool DirectoryEntry::IsRegularFile() const {
  if (kind_ != Kind::Unknown) return kind_ == Kind::Regular;
  // A symbolic link or junction: what it leads to, if anything.
  const auto* directory = reinterpret_cast<const std::filesystem::path*>(directory_);
  auto file = OpenForReading(PathInDirectory(*directory, name_));
  if (!file) return false;
  const auto status = StatusOf(*file);
  return status && status->type == FileType::Regular;
}

SystemStatus ListDirectory(const std::filesystem::path& directory,
                           const std::function<void(const DirectoryEntry&)>& visit) {
  const std::wstring pattern = SystemPath(directory / L"*");
  WIN32_FIND_DATAW found{};
  // The basic level leaves out the short 8.3 names, which cost a lookup each.
  const HANDLE search = ::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr,
                                           FIND_FIRST_EX_LARGE_FETCH);
  if (search == INVALID_HANDLE_VALUE) {
    const DWORD error = ::GetLastError();
    // An empty directory that is a drive's root has not even "." to find.
    if (error == ERROR_FILE_NOT_FOUND) return {};
    // A file given as the directory fails as "path not found" or "invalid name"; POSIX
    // says "not a directory", which is what the user needs to hear.
    const DWORD attributes = ::GetFileAttributesW(SystemPath(directory).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
      return SystemError{SystemCode::NotFound, Msg(MessageId::SystemNotDirectory)};
    }
    return FromWindowsError(error);
  }
  const std::unique_ptr<void, BOOL (*)(HANDLE)> closer(search, &::FindClose);
  std::string name;
  do {
    const std::wstring_view wide = found.cFileName;
    if (wide == L"." || wide == L"..") continue;
    name = Utf8FromWide(wide);
    DirectoryEntry::Kind kind = DirectoryEntry::Kind::Regular;
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) kind = DirectoryEntry::Kind::Directory;
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) kind = DirectoryEntry::Kind::Unknown;
    visit(DirectoryEntry(name, kind, reinterpret_cast<std::intptr_t>(&directory)));
  } while (::FindNextFileW(search, &found));
  const DWORD error = ::GetLastError();
  if (error != ERROR_NO_MORE_FILES) return FromWindowsError(error);
  return {};
}

}  // namespace memmerge::platform
