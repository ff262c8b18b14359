#include "base/platform/staged_registry.h"

#include <array>
#include <chrono>
#include <thread>
#include <utility>

namespace memmerge::platform::detail {
namespace {

// Lock-free, or a handler could wait for a lock that the thread it interrupted holds.
static_assert(std::atomic<StagedEntry*>::is_always_lock_free);
static_assert(std::atomic<bool>::is_always_lock_free);

std::array<std::atomic<StagedEntry*>, kPlaces> places{};
std::atomic<bool> ending{false};

void WaitForTheEnd() {
  for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
}

}  // namespace

int Watch(std::filesystem::path::string_type system_path, std::string_view line) {
  if (ending.load()) WaitForTheEnd();
  auto* entry = new StagedEntry{std::move(system_path), std::string(line)};
  for (int index = 0; index < kPlaces; ++index) {
    StagedEntry* empty = nullptr;
    if (places[index].compare_exchange_strong(empty, entry)) {
      if (ending.load()) WaitForTheEnd();
      return index;
    }
  }
  delete entry;
  return -1;
}

void SetHandle(int registration, std::intptr_t handle) {
  if (registration < 0 || registration >= kPlaces) return;
  // Read while the place still holds it: only this thread forgets it.
  if (StagedEntry* entry = places[registration].load()) entry->handle.store(handle);
}

void Forget(int registration) {
  if (registration < 0 || registration >= kPlaces) return;
  delete places[registration].exchange(nullptr);
}

void BeginEnding() { ending.store(true); }

StagedEntry* Take(int index) { return places[index].exchange(nullptr); }

}  // namespace memmerge::platform::detail
