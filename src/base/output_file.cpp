#include "base/output_file.h"

#include <charconv>
#include <cstdio>
#include <random>
#include <system_error>
#include <utility>

#include "base/file_io.h"

namespace memmerge {

namespace {

std::filesystem::path DirectoryOf(const std::filesystem::path& target) {
  return target.has_parent_path() ? target.parent_path() : ".";
}

// Digits only, no sign, no leading blank: the form the name was written in.
bool ParseDecimal(std::string_view text, std::uint64_t& value) {
  if (text.empty() || text.size() > 18) return false;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size();
}

// The room a staged file's name keeps after its prefix: the writer's process id (at most
// the 18 digits ParseDecimal reads), '-' and a number below a billion.
constexpr std::size_t kLongestSuffix = 18 + 1 + 9;

// FNV-1a, 64 bits: the same name gives the same hash in every run and on every system.
std::uint64_t NameHash(std::string_view name) {
  std::uint64_t hash = 14695981039346656037u;
  for (const char c : name) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211u;
  }
  return hash;
}

// The length of text's beginning of at most bytes that ends with a whole UTF-8 character.
std::size_t WholeCharactersIn(std::string_view text, std::size_t bytes) {
  if (bytes >= text.size()) return text.size();
  while (bytes > 0 && (static_cast<unsigned char>(text[bytes]) & 0xC0) == 0x80) --bytes;
  return bytes;
}

// How every staged file of the target begins: ".NAME.memmerge-partial-", the writer's
// process id and a number following. Where that would not fit the longest name the
// directory takes, NAME is cut and ends in "~" and the hash of the whole name: the name
// still fits, a later run finds it by the same rule, and two long names that begin
// alike stay apart.
std::string StagingPrefix(std::string_view target_name, std::size_t longest_name) {
  std::string prefix = "." + std::string(target_name) + std::string(kPartialMarker);
  if (prefix.size() + kLongestSuffix <= longest_name) return prefix;
  char hash[18];
  std::snprintf(hash, sizeof hash, "~%016llx", static_cast<unsigned long long>(NameHash(target_name)));
  const std::size_t fixed = 1 + (sizeof hash - 1) + kPartialMarker.size() + kLongestSuffix;
  const std::size_t room = longest_name > fixed ? longest_name - fixed : 0;
  prefix = "." + std::string(target_name.substr(0, WholeCharactersIn(target_name, room)));
  return prefix + hash + std::string(kPartialMarker);
}

// The process id in a name that begins with prefix (StagingPrefix) and goes on with
// "PID-N"; 0 for any other name.
std::uint64_t PartialWriterOf(std::string_view entry, std::string_view prefix) {
  if (entry.size() <= prefix.size() || entry.substr(0, prefix.size()) != prefix) return 0;
  const std::string_view numbers = entry.substr(prefix.size());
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
  return !file_name.empty() && file_name.front() == '.' && file_name.find(kPartialMarker) != std::string_view::npos;
}

std::vector<std::filesystem::path> RemoveAbandonedPartials(const std::filesystem::path& target) {
  std::vector<std::filesystem::path> removed;
  const std::string target_name = platform::Utf8Of(target.filename());
  if (target_name.empty()) return removed;
  const std::filesystem::path directory = DirectoryOf(target);
  const std::string prefix = StagingPrefix(target_name, platform::LongestNameIn(directory));
  std::vector<std::string> candidates;
  const auto listed = platform::ListDirectory(directory, [&](const platform::DirectoryEntry& entry) {
    const std::uint64_t writer = PartialWriterOf(entry.name(), prefix);
    if (writer != 0 && !platform::ProcessAlive(writer)) candidates.emplace_back(entry.name());
  });
  if (!listed) return removed;
  for (const std::string& name : candidates) {
    if (platform::RemoveIfAbandoned(directory, name)) removed.push_back(platform::PathInDirectory(directory, name));
  }
  return removed;
}

StagedOutputFile::StagedOutputFile(std::filesystem::path target, std::filesystem::path destination,
                                   std::filesystem::path staging, platform::File file, int interruption)
    : target_(std::move(target)),
      destination_(std::move(destination)),
      staging_(std::move(staging)),
      file_(std::move(file)),
      interruption_(interruption) {
  platform::SetStagedFileHandle(interruption_, file_);
}

StagedOutputFile::StagedOutputFile(StagedOutputFile&& other) noexcept
    : target_(std::move(other.target_)),
      destination_(std::move(other.destination_)),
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
    committed_ = true;
  }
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

Error CannotCreate(const std::filesystem::path& target, const std::filesystem::path& directory,
                   const platform::SystemError& error) {
  if (error.code == platform::SystemCode::NotFound) return DirectoryMissing(target, directory);
  return MakeError(ErrorKind::WriteFailed,
                   Msg(MessageId::CannotCreateIn, DisplayPath(target), DisplayPath(directory), error.reason));
}

// A rename over anything but a regular file would destroy it: a device, a FIFO another
// program reads, a directory. Nothing there is as good as a regular file.
Status RegularOrNothing(const std::filesystem::path& target, platform::PlaceKind kind) {
  const auto refused = [&](MessageId what) {
    return MakeError(ErrorKind::WriteFailed, Msg(MessageId::OutputNotRegularFile, DisplayPath(target), Msg(what)));
  };
  switch (kind) {
    case platform::PlaceKind::Nothing:
    case platform::PlaceKind::Regular:
      return {};
    case platform::PlaceKind::Directory:
      return refused(MessageId::PlaceIsDirectory);
    case platform::PlaceKind::Fifo:
      return refused(MessageId::PlaceIsFifo);
    case platform::PlaceKind::Device:
      return refused(MessageId::PlaceIsDevice);
    case platform::PlaceKind::Socket:
      return refused(MessageId::PlaceIsSocket);
    case platform::PlaceKind::LinkToNothing:
      return refused(MessageId::PlaceIsLinkToNothing);
  }
  return refused(MessageId::PlaceIsDevice);
}

}  // namespace

// The one check of a target, for the plan and the run alike; what it cannot see (a full
// disk, a lock, a file put there meanwhile) only writing shows.
Result<std::filesystem::path> StagedOutputFile::CheckedDestination(const std::filesystem::path& target) {
  if (auto named = CheckTargetName(target); !named) return named.error();
  const auto place = platform::InspectOutputPlace(target);
  if (!place) return CannotCreate(target, DirectoryOf(target), place.error());
  if (auto regular = RegularOrNothing(target, place->kind); !regular) return regular.error();
  const std::filesystem::path directory = DirectoryOf(place->path);
  std::error_code error;
  if (!std::filesystem::exists(directory, error) && !error) return DirectoryMissing(target, directory);
  if (auto allowed = platform::CheckCanCreateIn(directory); !allowed) {
    return CannotCreate(target, directory, allowed.error());
  }
  return place->path;
}

Status StagedOutputFile::CheckTarget(const std::filesystem::path& target) {
  if (auto destination = CheckedDestination(target); !destination) return destination.error();
  return {};
}

Result<StagedOutputFile> StagedOutputFile::Create(const std::filesystem::path& target) {
  auto destination = CheckedDestination(target);
  if (!destination) return destination.error();
  const std::filesystem::path directory = DirectoryOf(*destination);
  RemoveAbandonedPartials(*destination);
  const std::string prefix =
      StagingPrefix(platform::Utf8Of(destination->filename()), platform::LongestNameIn(directory));

  std::random_device seed;
  std::mt19937_64 random(seed());
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string staging_name =
        prefix + std::to_string(platform::CurrentProcessId()) + "-" + std::to_string(random() % 1'000'000'000);
    const std::filesystem::path staging = platform::PathInDirectory(directory, staging_name);
    // Registered before it exists, so that no moment is left in which an interruption
    // would leave it behind.
    const int interruption =
        platform::WatchStagedFile(staging, English(Msg(MessageId::InterruptedWriting, DisplayPath(target))) + "\n");
    auto file = platform::CreateNewFile(staging);
    if (file) return StagedOutputFile(target, *destination, staging, std::move(*file), interruption);
    platform::ForgetStagedFile(interruption);
    if (file.error().code == platform::SystemCode::AlreadyExists) continue;
    return CannotCreate(target, directory, file.error());
  }
  return MakeError(ErrorKind::WriteFailed, Msg(MessageId::NoFreeTemporaryName, DisplayPath(target)));
}

Status StagedOutputFile::Write(std::span<const std::uint8_t> bytes) {
  if (!file_.is_open()) return MakeError(ErrorKind::WriteFailed, Msg(MessageId::OutputClosed, DisplayPath(target_)));
  if (auto wrote = platform::WriteAll(file_, bytes); !wrote) return Failure(MessageId::WriteFailed, wrote.error());
  return {};
}

Status StagedOutputFile::WriteAt(std::uint64_t offset, std::span<const std::uint8_t> bytes) {
  if (!file_.is_open()) return MakeError(ErrorKind::WriteFailed, Msg(MessageId::OutputClosed, DisplayPath(target_)));
  if (auto wrote = platform::WriteAllAt(file_, offset, bytes); !wrote) {
    return Failure(MessageId::WriteFailed, wrote.error());
  }
  return {};
}

Result<std::uint64_t> StagedOutputFile::Size() const {
  if (!file_.is_open()) return MakeError(ErrorKind::WriteFailed, Msg(MessageId::OutputClosed, DisplayPath(target_)));
  const auto status = platform::StatusOf(file_);
  if (!status) return Failure(MessageId::WriteFailed, status.error());
  return status->size;
}

Status StagedOutputFile::ShareWithLibrary() {
  if (!file_.is_open()) return MakeError(ErrorKind::WriteFailed, Msg(MessageId::OutputClosed, DisplayPath(target_)));
  auto shared = platform::ShareWithOtherWriters(file_, staging_);
  platform::SetStagedFileHandle(interruption_, file_);
  if (!shared) return Failure(MessageId::WriteFailed, shared.error());
  return {};
}

Status StagedOutputFile::Commit() {
  if (!file_.is_open()) return MakeError(ErrorKind::WriteFailed, Msg(MessageId::OutputClosed, DisplayPath(target_)));
  if (auto flushed = platform::FlushToDisk(file_); !flushed) return Failure(MessageId::FlushFailed, flushed.error());
  platform::SetStagedFileHandle(interruption_, platform::File());  // a closed handle's number may be reused
  if (auto closed = file_.Close(); !closed) return Failure(MessageId::CloseFailed, closed.error());
  // Checked again at the last moment: writing a large file takes long enough for the
  // user, or another program, to put something else at the target.
  if (const auto place = platform::InspectOutputPlace(destination_); place) {
    if (auto regular = RegularOrNothing(target_, place->kind); !regular) return regular;
  }
  if (auto placed = platform::RenameOver(staging_, destination_); !placed) {
    return Failure(MessageId::CannotPutInPlace, placed.error());
  }
  committed_ = true;
  platform::ForgetStagedFile(std::exchange(interruption_, -1));
  return {};
}

}  // namespace memmerge
