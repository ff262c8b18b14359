/*
 * Produces an output file by writing a hidden staging file in the target's directory and renaming
 * it over the target in Commit. Create picks a free staging name made of ".", the target name,
 * kPartialMarker, the process id, a dash and a random number. Before that, it removes such files
 * of this target whose writing process is no longer alive. The staging path is registered for
 * interruption before the file exists, and every change of the open handle is passed on to that
 * registration. Anything not committed is discarded by the destructor.
 */
#include "memfile/output_file.h"

#include <charconv>
#include <random>
#include <utility>

#include "memfile/file_io.h"

namespace memmerge {

namespace {

std::filesystem::path DirectoryOf(const std::filesystem::path& target) {
  // A bare name such as "out.mem" has no parent path, so its directory is the current one.
  return target.has_parent_path() ? target.parent_path() : ".";
}

// Digits only, no sign, no leading blank: the form the name was written in.
bool ParseDecimal(std::string_view text, std::uint64_t& value) {
  // More than 18 digits are refused, and from_chars accepts no sign or blank.
  if (text.empty() || text.size() > 18) return false;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size();
}

// The process id in ".NAME.memmerge-partial-PID-N" when entry is such a name of this
// target; 0 otherwise.
std::uint64_t PartialWriterOf(std::string_view entry, std::string_view target_name) {
  const std::string prefix = "." + std::string(target_name) + std::string(kPartialMarker);
  // At least one character must follow the prefix, since the process id and the number come after
  // it.
  if (entry.size() <= prefix.size() || entry.substr(0, prefix.size()) != prefix) return 0;
  const std::string_view numbers = entry.substr(prefix.size());
  // The text is split at the first dash. What follows must be digits only, so a second dash
  // rejects the name.
  const auto dash = numbers.find('-');
  std::uint64_t pid = 0, n = 0;
  if (dash == std::string_view::npos || !ParseDecimal(numbers.substr(0, dash), pid) ||
      !ParseDecimal(numbers.substr(dash + 1), n)) {
    return 0;
  }
  return pid;
}

}  // namespace

bool IsPartialOutputName(std::string_view file_name) {
  // This matches the staging name of any target, not only of one given target.
  return !file_name.empty() && file_name.front() == '.' && file_name.find(kPartialMarker) != std::string_view::npos;
}

std::vector<std::filesystem::path> RemoveAbandonedPartials(const std::filesystem::path& target) {
  std::vector<std::filesystem::path> removed;
  const std::string target_name = platform::Utf8Of(target.filename());
  // A target without a file name, such as one ending in a separator, has no staging files to look
  // for.
  if (target_name.empty()) return removed;
  const std::filesystem::path directory = DirectoryOf(target);
  std::vector<std::string> candidates;
  const auto listed = platform::ListDirectory(directory, [&](const platform::DirectoryEntry& entry) {
    const std::uint64_t writer = PartialWriterOf(entry.name(), target_name);
    // Staging files whose writer is still alive are kept, so another running process's output is
    // left alone.
    if (writer != 0 && !platform::ProcessAlive(writer)) candidates.emplace_back(entry.name());
  });
  // If the directory cannot be listed, nothing is removed.
  if (!listed) return removed;
  for (const std::string& name : candidates) {
    if (platform::RemoveIfAbandoned(directory, name)) removed.push_back(directory / platform::PathFromUtf8(name));
  }
  return removed;
}

StagedOutputFile::StagedOutputFile(std::filesystem::path target, std::filesystem::path staging, platform::File file,
                                   int interruption)
    : target_(std::move(target)), staging_(std::move(staging)), file_(std::move(file)), interruption_(interruption) {
  platform::SetStagedFileHandle(interruption_, file_);
}

// The moved-from object is marked committed and holds -1 as its registration, so its destructor
// neither removes the staging file nor unregisters it.
StagedOutputFile::StagedOutputFile(StagedOutputFile&& other) noexcept
    : target_(std::move(other.target_)),
      staging_(std::move(other.staging_)),
      file_(std::move(other.file_)),
      committed_(std::exchange(other.committed_, true)),
      interruption_(std::exchange(other.interruption_, -1)) {}

StagedOutputFile::~StagedOutputFile() { Discard(); }

void StagedOutputFile::Discard() {
  platform::SetStagedFileHandle(interruption_, platform::File());  // a closed handle's number may be reused
  (void)file_.Close();
  if (!committed_ && !staging_.empty()) {
    (void)platform::RemoveFile(staging_);
    // Setting committed_ here means a second Discard, such as the destructor's after an explicit
    // call, does not remove the path again.
    committed_ = true;
  }
  // The stored index becomes -1, so any later call passes -1 instead of a registration already
  // dropped.
  platform::ForgetStagedFile(std::exchange(interruption_, -1));
}

Error StagedOutputFile::Failure(MessageId what, const platform::SystemError& error) const {
  return MakeError(ErrorKind::WriteFailed, Msg(what, DisplayPath(target_), error.reason));
}

namespace {

Status CheckTargetName(const std::filesystem::path& target) {
  if (target.filename().empty()) {
    return MakeError(ErrorKind::WriteFailed, Msg(MessageId::OutputNamesNoFile, DisplayPath(target)));
  }
  if (const auto allowed = platform::CheckNewFileName(target); !allowed) {
    return MakeError(ErrorKind::WriteFailed,
                     Msg(MessageId::OutputNameNotAllowed, DisplayPath(target), allowed.error().reason));
  }
  return {};
}

Error DirectoryMissing(const std::filesystem::path& target, const std::filesystem::path& directory) {
  return MakeError(ErrorKind::WriteFailed,
                   Msg(MessageId::OutputDirectoryMissing, DisplayPath(target), DisplayPath(directory)));
}

}  // namespace

Status StagedOutputFile::CheckTarget(const std::filesystem::path& target) {
  if (auto named = CheckTargetName(target); !named) return named;
  const std::filesystem::path directory = DirectoryOf(target);
  std::error_code error;
  // Only what is certain: a directory that exists may still refuse the file, which
  // only creating it shows.
  if (!std::filesystem::exists(directory, error) && !error) return DirectoryMissing(target, directory);
  return {};
}

Result<StagedOutputFile> StagedOutputFile::Create(const std::filesystem::path& target) {
  const std::filesystem::path directory = DirectoryOf(target);
  const std::string name = platform::Utf8Of(target.filename());
  if (auto named = CheckTargetName(target); !named) return named.error();
  // The result is not needed; this only clears leftovers of dead writers before a new name is
  // chosen.
  RemoveAbandonedPartials(target);

  std::random_device seed;
  std::mt19937_64 random(seed());
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string staging_name = "." + name + std::string(kPartialMarker) +
                                     std::to_string(platform::CurrentProcessId()) + "-" +
                                     std::to_string(random() % 1'000'000'000);
    const std::filesystem::path staging = directory / platform::PathFromUtf8(staging_name);
    // Registered before it exists, so that no moment is left in which an interruption
    // would leave it behind.
    const int interruption =
        platform::WatchStagedFile(staging, English(Msg(MessageId::InterruptedWriting, DisplayPath(target))) + "\n");
    auto file = platform::CreateNewFile(staging);
    if (file) return StagedOutputFile(target, staging, std::move(*file), interruption);
    // A failed create drops the registration made for this name before the next try.
    platform::ForgetStagedFile(interruption);
    const platform::SystemError& error = file.error();
    // A taken name only leads to another try with a fresh random number; after 100 collisions
    // Create gives up.
    if (error.code == platform::SystemCode::AlreadyExists) continue;
    if (error.code == platform::SystemCode::NotFound) return DirectoryMissing(target, directory);
    return MakeError(ErrorKind::WriteFailed,
                     Msg(MessageId::CannotCreateIn, DisplayPath(target), DisplayPath(directory), error.reason));
  }
  return MakeError(ErrorKind::WriteFailed, Msg(MessageId::NoFreeTemporaryName, DisplayPath(target)));
}

Status StagedOutputFile::Write(std::span<const std::uint8_t> bytes) {
  if (!file_.is_open()) return MakeError(ErrorKind::WriteFailed, Msg(MessageId::OutputClosed, DisplayPath(target_)));
  if (auto wrote = platform::WriteAll(file_, bytes); !wrote) return Failure(MessageId::WriteFailed, wrote.error());
  return {};
}

// Writes at an absolute offset rather than after the previous Write. Like the other methods, it
// refuses once Commit or Discard has closed the file.
Status StagedOutputFile::WriteAt(std::uint64_t offset, std::span<const std::uint8_t> bytes) {
  if (!file_.is_open()) return MakeError(ErrorKind::WriteFailed, Msg(MessageId::OutputClosed, DisplayPath(target_)));
  if (auto wrote = platform::WriteAllAt(file_, offset, bytes); !wrote) {
    return Failure(MessageId::WriteFailed, wrote.error());
  }
  return {};
}

Result<std::uint64_t> StagedOutputFile::Size() const {
  if (!file_.is_open()) return MakeError(ErrorKind::WriteFailed, Msg(MessageId::OutputClosed, DisplayPath(target_)));
  // The size comes from the open handle, so it counts bytes written by both Write and WriteAt.
  const auto status = platform::StatusOf(file_);
  if (!status) return Failure(MessageId::WriteFailed, status.error());
  return status->size;
}

Status StagedOutputFile::ShareWithLibrary() {
  if (!file_.is_open()) return MakeError(ErrorKind::WriteFailed, Msg(MessageId::OutputClosed, DisplayPath(target_)));
  auto shared = platform::ShareWithOtherWriters(file_, staging_);
  // The handle is passed to the registration again whether or not sharing succeeded, so the
  // registration holds whatever file_ holds after the call.
  platform::SetStagedFileHandle(interruption_, file_);
  if (!shared) return Failure(MessageId::WriteFailed, shared.error());
  return {};
}

Status StagedOutputFile::Commit() {
  if (!file_.is_open()) return MakeError(ErrorKind::WriteFailed, Msg(MessageId::OutputClosed, DisplayPath(target_)));
  // After a failed flush the file stays open and registered, and the destructor discards it.
  if (auto flushed = platform::FlushToDisk(file_); !flushed) return Failure(MessageId::FlushFailed, flushed.error());
  platform::SetStagedFileHandle(interruption_, platform::File());  // a closed handle's number may be reused
  if (auto closed = file_.Close(); !closed) return Failure(MessageId::CloseFailed, closed.error());
  // If close or rename fails, committed_ stays false, so the destructor removes the staging file.
  if (auto placed = platform::RenameOver(staging_, target_); !placed) {
    return Failure(MessageId::CannotPutInPlace, placed.error());
  }
  committed_ = true;
  platform::ForgetStagedFile(std::exchange(interruption_, -1));
  return {};
}

}  // namespace memmerge
