#pragma once

// The files an interruption removes, kept where a signal handler or the Windows console
// handler can reach them without allocating or locking: a fixed row of places, each an
// atomic pointer to an entry made when the file was registered. Whoever takes an entry
// out of its place (the writer forgetting it, or the interruption) owns it; nobody else
// can still be reading it.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace memmerge::platform::detail {

struct StagedEntry {
  std::filesystem::path::string_type path;  // the system's own form, ready for the call
  std::string line;                         // printed when an interruption removes it
  std::atomic<std::intptr_t> handle{-1};    // Windows: the writer's open file
};

/// Registers an entry for a path in the system's own form; -1 when every place is taken. A registration that comes
/// after an interruption began waits for the process to end, so that no file is created that the interruption has
/// already passed over.
int Watch(std::filesystem::path::string_type system_path, std::string_view line);
void SetHandle(int registration, std::intptr_t handle);
void Forget(int registration);

/// Marks the process as ending; from then on Watch never returns.
void BeginEnding();

/// Takes out the entry of place index, or nullptr; the caller owns it.
StagedEntry* Take(int index);
inline constexpr int kPlaces = 64;

}  // namespace memmerge::platform::detail
