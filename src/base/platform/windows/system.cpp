// Text, processes, memory, places and the console on Windows.
#include "base/platform/windows/windows_text.h"  // windows.h, before the other system headers

#include <shellapi.h>

#include <algorithm>
#include <streambuf>

#include "base/platform/platform.h"

namespace memmerge::platform {

using windows::FromWindowsError;
using windows::Utf8FromWide;
using windows::WideFromUtf8;

std::filesystem::path PathFromUtf8(std::string_view text) { return std::filesystem::path(WideFromUtf8(text)); }

std::string Utf8Of(const std::filesystem::path& path) { return Utf8FromWide(path.native()); }

std::string ShellArgument(const std::filesystem::path& path) {
  // cmd.exe takes spaces, & and ( ) literally between double quotes, and C:/x as an
  // option of some commands: the system's own separators. The program's own reading of
  // its command line takes \" for a quote, so backslashes before the closing quote are
  // doubled.
  std::string text = Utf8Of(std::filesystem::path(path).make_preferred());
  const std::size_t kept = text.find_last_not_of('\\') + 1;
  text += std::string(text.size() - kept, '\\');
  return "\"" + text + "\"";
}

std::uint64_t CurrentProcessId() { return ::GetCurrentProcessId(); }

bool ProcessAlive(std::uint64_t id) {
  // No process can be said to be gone by an id that no process can have.
  if (id == 0 || id > 0xFFFFFFFFu) return true;
  if (id == ::GetCurrentProcessId()) return true;
  const HANDLE process = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(id));
  // Refused is a process of another user, which is running; only "no such process"
  // (an invalid parameter) says it is gone.
  if (process == nullptr) return ::GetLastError() != ERROR_INVALID_PARAMETER;
  DWORD code = 0;
  // A process that has ended stays known while anyone holds a handle to it.
  const bool running = ::GetExitCodeProcess(process, &code) && code == STILL_ACTIVE;
  ::CloseHandle(process);
  return running;
}

void* AllocatePages(std::size_t bytes) {
  return ::VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
}

void FreePages(void* memory, std::size_t) { ::VirtualFree(memory, 0, MEM_RELEASE); }

std::vector<std::filesystem::path> Drives() {
  // Every letter, as a drive list box lists them: a card reader without a card is still
  // a drive the user expects to see.
  std::vector<std::filesystem::path> drives;
  const DWORD size = ::GetLogicalDriveStringsW(0, nullptr);
  if (size == 0) return drives;
  std::wstring buffer(size, L'\0');
  const DWORD used = ::GetLogicalDriveStringsW(size, buffer.data());
  for (std::size_t start = 0; start < used;) {
    const std::size_t end = buffer.find(L'\0', start);
    if (end == start || end == std::wstring::npos) break;
    drives.emplace_back(buffer.substr(start, end - start));
    start = end + 1;
  }
  std::sort(drives.begin(), drives.end());
  drives.erase(std::unique(drives.begin(), drives.end()), drives.end());
  return drives;
}

// Where the original program on the recorders' PCs wrote its merged files.
std::string DefaultOutputDirectory() { return "c:\\temp\\"; }

std::vector<std::string> CommandLineArguments(int, char**) {
  int count = 0;
  wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  std::vector<std::string> arguments;
  if (wide == nullptr) return arguments;
  for (int i = 1; i < count; ++i) arguments.push_back(Utf8FromWide(wide[i]));
  ::LocalFree(wide);
  return arguments;
}

namespace {

// UTF-8 text out to a standard handle. A console gets it as UTF-16 through WriteConsoleW,
// which shows every character whatever the console's code page; a pipe or a file gets
// the bytes unchanged, the same bytes the program writes on POSIX.
class StandardHandleBuffer final : public std::streambuf {
 public:
  StandardHandleBuffer(DWORD which, bool unbuffered) : handle_(::GetStdHandle(which)), unbuffered_(unbuffered) {
    DWORD mode = 0;
    console_ = handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE && ::GetConsoleMode(handle_, &mode);
  }
  ~StandardHandleBuffer() override { Flush(true); }

  DWORD first_error() const { return first_error_; }

 protected:
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    pending_ += traits_type::to_char_type(c);
    if (unbuffered_ || c == '\n' || pending_.size() >= 4096) Flush(false);
    return c;
  }
  std::streamsize xsputn(const char* text, std::streamsize count) override {
    pending_.append(text, static_cast<std::size_t>(count));
    if (unbuffered_ || pending_.size() >= 4096 || pending_.find('\n') != std::string::npos) Flush(false);
    return count;
  }
  int sync() override {
    Flush(true);
    return 0;
  }

 private:
  // Writes what is pending; on a console a character cut at the end of the buffer waits
  // for its remaining bytes unless this is the last flush.
  void Flush(bool all) {
    if (pending_.empty() || handle_ == nullptr || handle_ == INVALID_HANDLE_VALUE) return;
    std::size_t whole = pending_.size();
    if (console_ && !all) whole = CompleteUtf8Prefix(pending_);
    if (console_) {
      const std::wstring wide = WideFromUtf8(std::string_view(pending_).substr(0, whole));
      DWORD written = 0;
      ::WriteConsoleW(handle_, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
    } else {
      for (std::size_t done = 0; done < whole;) {
        DWORD written = 0;
        const BOOL wrote =
            ::WriteFile(handle_, pending_.data() + done, static_cast<DWORD>(whole - done), &written, nullptr);
        if (!wrote || written == 0) {
          const DWORD error = wrote ? ERROR_DISK_FULL : ::GetLastError();
          if (error == ERROR_BROKEN_PIPE || error == ERROR_NO_DATA) EndInterrupted(Interruption::BrokenPipe);
          if (first_error_ == ERROR_SUCCESS) first_error_ = error;
          break;  // what could not be written is dropped; FinishOutput tells
        }
        done += written;
      }
    }
    pending_.erase(0, whole);
  }

  // The length of text without a UTF-8 sequence cut short at its end.
  static std::size_t CompleteUtf8Prefix(const std::string& text) {
    std::size_t start = text.size();
    for (int back = 0; back < 4 && start > 0; ++back) {
      const auto byte = static_cast<unsigned char>(text[start - 1]);
      if ((byte & 0xC0) != 0x80) {
        const std::size_t length = byte < 0x80 ? 1 : (byte >> 5) == 0x6 ? 2 : (byte >> 4) == 0xE ? 3 : 4;
        return text.size() - (start - 1) >= length ? text.size() : start - 1;
      }
      --start;
    }
    return text.size();
  }

  HANDLE handle_;
  bool unbuffered_;
  bool console_ = false;
  DWORD first_error_ = ERROR_SUCCESS;
  std::string pending_;
};

}  // namespace

struct StandardStreams::State {
  StandardHandleBuffer out_buffer{STD_OUTPUT_HANDLE, false};
  StandardHandleBuffer err_buffer{STD_ERROR_HANDLE, true};
  std::ostream out{&out_buffer};
  std::ostream err{&err_buffer};
};

StandardStreams::StandardStreams() : state_(std::make_unique<State>()) {}
StandardStreams::~StandardStreams() {
  state_->out.flush();
  state_->err.flush();
}
std::ostream& StandardStreams::out() { return state_->out; }
std::ostream& StandardStreams::err() { return state_->err; }

SystemStatus StandardStreams::FinishOutput() {
  state_->out.flush();
  if (const DWORD error = state_->out_buffer.first_error(); error != ERROR_SUCCESS) return FromWindowsError(error);
  return {};
}

}  // namespace memmerge::platform
