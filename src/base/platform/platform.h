#pragma once

// Everything the program asks of the operating system, behind one interface with one
// implementation per system side by side (posix/, windows/). Nothing outside this folder
// includes a system header or asks which system it runs on.
//
// Paths stay std::filesystem::path until an implementation turns them into the system's
// own form. Text is UTF-8 everywhere else: PathFromUtf8 and Utf8Of are the only crossings
// between the two, since std::filesystem::path's own conversion from std::string reads
// the bytes in the Windows ANSI code page, not as UTF-8.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "base/message.h"

namespace memmerge::platform {

// ---------------------------------------------------------------------------------------
// Failures

/// The few answers of the system that callers act on; anything else is Other.
enum class SystemCode {
  Other,
  NotFound,        // the file, or a directory on its way, does not exist
  AlreadyExists,   // a file that must be new exists
  IsDirectory,     // a file was asked for and a directory found
  NotRegularFile,  // a device, a pipe, a socket
};

/// Why a call of the system failed: the reason in the message table's words ("Permission
/// denied", "the file is in use by another program"), without the file's name, which the
/// caller puts in front.
struct SystemError {
  SystemCode code = SystemCode::Other;
  Message reason;
};

/// A value or the system's reason for not giving it (E: SystemError, or a failure that
/// tells more).
template <class T, class E = SystemError>
class [[nodiscard]] SystemResult {
 public:
  SystemResult(T value) : state_(std::move(value)) {}
  SystemResult(E error) : state_(std::move(error)) {}

  explicit operator bool() const { return state_.index() == 0; }
  T& operator*() { return std::get<0>(state_); }
  const T& operator*() const { return std::get<0>(state_); }
  T* operator->() { return &std::get<0>(state_); }
  const T* operator->() const { return &std::get<0>(state_); }
  const E& error() const { return std::get<1>(state_); }

 private:
  std::variant<T, E> state_;
};

template <>
class [[nodiscard]] SystemResult<void, SystemError> {
 public:
  SystemResult() = default;
  SystemResult(SystemError error) : error_(std::move(error)), failed_(true) {}

  explicit operator bool() const { return !failed_; }
  const SystemError& error() const { return error_; }

 private:
  SystemError error_;
  bool failed_ = false;
};

using SystemStatus = SystemResult<void>;

// ---------------------------------------------------------------------------------------
// Text and paths

/// The path a UTF-8 text names. On POSIX the bytes as they are; on Windows converted to
/// UTF-16, a byte that is no UTF-8 becoming U+FFFD.
std::filesystem::path PathFromUtf8(std::string_view text);

/// The path as UTF-8 text, for messages, names and output. On POSIX the bytes as they
/// are; on Windows converted from UTF-16.
std::string Utf8Of(const std::filesystem::path& path);

/// The path as one argument of a command line the user pastes into the system's shell,
/// as UTF-8. POSIX: in single quotes for sh, each single quote in it written as '\''.
/// Windows: backslashes in place of any slash, in double quotes for cmd.exe, a trailing
/// backslash doubled so that the program does not read it as an escaped quote (a
/// Windows name holds no double quote; a %NAME% of a set variable would still be
/// expanded, as cmd.exe has no way to quote it).
std::string ShellArgument(const std::filesystem::path& path);

/// The file name (UTF-8) in the directory: the directory's path, one separator and the
/// name. A directory path that already ends in a separator (a root, "C:\\", "/") gets no
/// second one, nor does a Windows drive alone ("C:", its current directory); an empty
/// directory path gives the name. Joined as text, so that a name is never taken for a
/// path of its own.
std::filesystem::path PathInDirectory(const std::filesystem::path& directory, std::string_view name);

// ---------------------------------------------------------------------------------------
// Files

/// An open file of the system, closed when destroyed. Moves, never copies.
class File {
 public:
  File() = default;
  explicit File(std::intptr_t native) : native_(native) {}
  File(File&& other) noexcept : native_(std::exchange(other.native_, kClosed)) {}
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  ~File();

  bool is_open() const { return native_ != kClosed; }
  /// The descriptor or handle, for the implementation alone.
  std::intptr_t native() const { return native_; }

  /// Closes the file and tells whether the system reported a failure in doing so (a
  /// delayed write error on a network drive). Closing a closed file does nothing.
  SystemStatus Close();

 private:
  static constexpr std::intptr_t kClosed = -1;
  std::intptr_t native_ = kClosed;
};

enum class FileType { Regular, Directory, Other };

struct FileStatus {
  FileType type = FileType::Other;
  std::uint64_t size = 0;
};

/// Opens an existing file for reading; never creates one. Other programs may go on
/// reading, writing and deleting it meanwhile, as on POSIX. A directory opens too, so
/// that StatusOf can name it; a file another program holds without sharing fails with
/// the reason "the file is in use by another program".
SystemResult<File> OpenForReading(const std::filesystem::path& path);

/// The type and size of an open file.
SystemResult<FileStatus> StatusOf(const File& file);

/// Reads from offset until out is full or the file ends; returns the bytes read.
SystemResult<std::size_t> ReadAt(const File& file, std::uint64_t offset, std::span<std::uint8_t> out);

/// Why ReadFileStart failed: the system's reason, and the step that failed.
struct FileStartFailure {
  enum Step { Open, Read } step = Open;
  SystemError system;
};

/// Up to out.size() bytes from the start of a file by opening, reading and closing it and
/// nothing more; returns the bytes read.
SystemResult<std::size_t, FileStartFailure> ReadFileStart(const std::filesystem::path& path,
                                                          std::span<std::uint8_t> out);

/// Creates a new file for writing (AlreadyExists when the name is taken, NotFound when
/// its directory is missing) and takes the writer's lock on it, which
/// RemoveIfAbandoned in other processes respects until the file is closed.
SystemResult<File> CreateNewFile(const std::filesystem::path& path);

/// Writes all of bytes at the file's current position.
SystemStatus WriteAll(File& file, std::span<const std::uint8_t> bytes);

/// Writes all of bytes at offset. The position WriteAll appends at is unspecified
/// afterwards: a file is written one way or the other.
SystemStatus WriteAllAt(File& file, std::uint64_t offset, std::span<const std::uint8_t> bytes);

/// Lets other writers open the file that CreateNewFile made at path (a library that
/// writes a file by its name): gives up the writer's lock, and on Windows opens the file
/// again sharing writes, still keeping deletion out. file stays open for WriteAll,
/// WriteAllAt, StatusOf, FlushToDisk and Close.
SystemStatus ShareWithOtherWriters(File& file, const std::filesystem::path& path);

/// Flushes the file's content to the disk.
SystemStatus FlushToDisk(File& file);

/// Renames from over to, replacing a file there in one step, and makes the rename
/// durable. Fails, leaving both as they were, when to is held by another program.
SystemStatus RenameOver(const std::filesystem::path& from, const std::filesystem::path& to);

/// Deletes a file; on Windows also one that is marked read-only fails with the reason
/// "the file is read-only" rather than being deleted behind the user's back.
SystemStatus RemoveFile(const std::filesystem::path& path);

/// Creates one directory whose parent exists; AlreadyExists when something is there.
SystemStatus MakeDirectory(const std::filesystem::path& path);

/// Deletes the regular file name in directory when no process holds the writer's lock
/// on it (CreateNewFile) and the name still names the file that was checked; symbolic
/// links and anything else are left. True when it was deleted.
bool RemoveIfAbandoned(const std::filesystem::path& directory, std::string_view name);

/// What lies at a path where a file is to be written.
enum class PlaceKind { Nothing, Regular, Directory, Fifo, Device, Socket, LinkToNothing };

struct OutputPlace {
  PlaceKind kind = PlaceKind::Nothing;
  /// The path that a new file takes or replaces: the path itself, or for a symbolic link
  /// (or a chain of them, or a Windows junction) the path the last one names.
  std::filesystem::path path;
};

/// What lies at path, following symbolic links to their end, without opening anything
/// but, on Windows, a link to learn where it leads. Nothing when no file has the name
/// (its directory may be missing too); LinkToNothing for a link whose end does not
/// exist. Fails with NotFound when a directory on the way is no directory, else with the
/// system's reason ("File name too long", "Permission denied", too many links).
SystemResult<OutputPlace> InspectOutputPlace(const std::filesystem::path& path);

/// Whether this process may create a file in directory, asked without creating one:
/// write and search permission for the process's own user, a file system not mounted
/// read-only. On Windows, where only creating a file tells, always so.
SystemStatus CheckCanCreateIn(const std::filesystem::path& directory);

/// The longest name, in bytes of UTF-8, that a new file in directory may have (255 on
/// most file systems). On Windows, which counts UTF-16 units, a name of this many bytes
/// of UTF-8 always fits.
std::size_t LongestNameIn(const std::filesystem::path& directory);

/// Whether the system allows a new file at this path by its spelling alone: on Windows
/// no part may be a device name (CON, NUL, COM1, also with an extension, in any letter
/// case) or hold a character Windows forbids in names (< > : " | ? * and control
/// characters). Always so on POSIX, where only '/' and NUL are not names' bytes.
SystemStatus CheckNewFileName(const std::filesystem::path& path);

// ---------------------------------------------------------------------------------------
// Directories

/// One entry of a directory listing, valid while the visitor runs.
class DirectoryEntry {
 public:
  enum class Kind { Regular, Directory, Other, Unknown };
  DirectoryEntry(std::string_view name, Kind kind, std::intptr_t directory)
      : name_(name), kind_(kind), directory_(directory) {}

  /// The bare name, UTF-8.
  std::string_view name() const { return name_; }
  /// Whether the entry is a regular file, following a symbolic link; asks the system
  /// only where the listing itself did not tell.
  bool IsRegularFile() const;

 private:
  std::string_view name_;
  Kind kind_;
  std::intptr_t directory_;
};

/// Calls visit for each entry of the directory but "." and "..", in the order the file
/// system returns them.
SystemStatus ListDirectory(const std::filesystem::path& directory,
                           const std::function<void(const DirectoryEntry&)>& visit);

// ---------------------------------------------------------------------------------------
// Processes and memory

std::uint64_t CurrentProcessId();

/// Whether a process with this id may be running: false only when the system says
/// there is none.
bool ProcessAlive(std::uint64_t id);

/// Zeroed memory straight from the system, in whole pages; nullptr when it cannot be had.
void* AllocatePages(std::size_t bytes);
void FreePages(void* memory, std::size_t bytes);

// ---------------------------------------------------------------------------------------
// Interruption

/// Sets the process up for the ways it is ended from outside while it writes; called once
/// by each program's start-up. A file size limit makes a write fail with "File too large"
/// and a closed pipe with "Broken pipe" instead of ending the process (SIGXFSZ and
/// SIGPIPE ignored). An interruption (SIGINT, SIGTERM, SIGHUP; on Windows Ctrl-C,
/// Ctrl-Break, closing the console, logging off, shutting down) removes every file
/// registered by WatchStagedFile and not yet forgotten, writes each one's line to
/// standard error (nothing_line when there is none) and ends the process with status
/// 128 + the signal's number (Interruption). A hang-up that the process was started to ignore (nohup) stays
/// ignored.
void HandleInterruptions(std::string_view nothing_line);

/// Registers a file being written that an interruption removes, and the line it prints
/// for it then; returns the registration, or -1 when every place is taken (the file is
/// then left as a killed writer leaves it, for RemoveAbandonedPartials). Registering
/// before the file is created leaves no moment in which it could be missed; removing a
/// name not yet created does nothing.
int WatchStagedFile(const std::filesystem::path& path, std::string_view line);

/// The open file of a registration: on Windows, where a file held open without shared
/// deletion cannot be deleted by name, an interruption marks it for deletion through
/// this handle. Nothing on POSIX.
void SetStagedFileHandle(int registration, const File& file);

/// Ends a registration once its file is committed or removed; -1 does nothing.
void ForgetStagedFile(int registration);

/// What an interruption does to the registered files, without ending the process or
/// printing: for a window that the system ends. Returns how many there were.
int RemoveStagedFiles();

/// What ends a process from outside, with the exit status it ends with.
enum class Interruption {
  Interrupt = 130,   // SIGINT; Ctrl-C and Ctrl-Break on Windows
  HangUp = 129,      // SIGHUP; on Windows the console closed, the user logging off, shutdown
  Terminate = 143,   // SIGTERM
  BrokenPipe = 141,  // the reader of standard output is gone: quiet, as a tool killed by SIGPIPE
};

/// Ends the process as the interruption does: the registered files removed, the lines
/// written (none for BrokenPipe), the status. Safe in a signal handler. For a standard
/// output whose reader is gone, and for tests of the interruption itself.
[[noreturn]] void EndInterrupted(Interruption cause);

// ---------------------------------------------------------------------------------------
// Places

/// The volumes a drive list offers, by their root path: on Windows every drive letter
/// ("C:\", "D:\"), as a drive list box shows them; on POSIX the mounted disk and network
/// file systems that may be read, "/" always among them. Sorted, no repeats.
std::vector<std::filesystem::path> Drives();

/// Where merged files go unless the user says otherwise, as UTF-8 text ending in the
/// separator: "c:\temp\" on Windows, elsewhere the system's temporary directory ("/tmp/").
std::string DefaultOutputDirectory();

// ---------------------------------------------------------------------------------------
// The command line

/// The program's arguments without its name, UTF-8. On Windows read from the system as
/// UTF-16, so that names in any script arrive whole; argv is ignored there.
std::vector<std::string> CommandLineArguments(int argc, char** argv);

/// The standard output and error as streams of UTF-8 text. On a Windows console the
/// text is written as UTF-16, so that Japanese shows whatever the console's code page;
/// into a pipe or a file, and on POSIX, the UTF-8 bytes go out unchanged. A failed write
/// of the output is kept for FinishOutput; one of the error stream has nowhere to go.
class StandardStreams {
 public:
  StandardStreams();
  ~StandardStreams();
  StandardStreams(const StandardStreams&) = delete;
  StandardStreams& operator=(const StandardStreams&) = delete;

  std::ostream& out();
  std::ostream& err();

  /// Flushes the standard output and tells whether everything written to it arrived: the
  /// reason of the first failed write ("No space left on device" for /dev/full). A
  /// reader that is gone ends the process at that write (EndInterrupted(BrokenPipe)),
  /// as a tool in a pipeline is expected to end.
  SystemStatus FinishOutput();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace memmerge::platform
