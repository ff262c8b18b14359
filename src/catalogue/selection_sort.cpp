#include "catalogue/selection_sort.h"

#include <cassert>
#include <cstdint>
#include <utility>
#include <vector>

namespace memmerge {
namespace {

void Exchange(RecordingCatalogue& catalogue, std::int64_t i, std::int64_t m) {
  std::swap(catalogue.StartTime[static_cast<std::size_t>(i)], catalogue.StartTime[static_cast<std::size_t>(m)]);
  std::swap(catalogue.FileName[static_cast<std::size_t>(i)], catalogue.FileName[static_cast<std::size_t>(m)]);
}

// A tournament over the entries not yet placed: each node holds the position of the
// first entry with the smallest time stamp in its range, or kNone. Ties go to the left
// child, whose positions are lower, so the root is the entry the linear scan would find.
class Tournament {
 public:
  Tournament(const std::vector<TimeStamp>& time, std::int64_t count) : time_(time) {
    while (leaves_ < count) leaves_ *= 2;
    node_.assign(static_cast<std::size_t>(2 * leaves_), kNone);
    for (std::int64_t p = 0; p < count; ++p) node_[Slot(leaves_ + p)] = p;
    for (std::int64_t n = leaves_ - 1; n >= 1; --n) node_[Slot(n)] = Winner(n);
  }

  std::int64_t First() const { return node_[1]; }

  // Entry p is placed and leaves the tournament.
  void Remove(std::int64_t p) {
    node_[Slot(leaves_ + p)] = kNone;
    Replay(p);
  }

  // The stamp at entry p changed: its matches are played again.
  void Replay(std::int64_t p) {
    for (std::int64_t n = (leaves_ + p) / 2; n >= 1; n /= 2) node_[Slot(n)] = Winner(n);
  }

 private:
  static constexpr std::int64_t kNone = -1;

  static std::size_t Slot(std::int64_t n) { return static_cast<std::size_t>(n); }

  // The winner of node n's two children.
  std::int64_t Winner(std::int64_t n) const {
    const std::int64_t left = node_[Slot(2 * n)];
    const std::int64_t right = node_[Slot(2 * n + 1)];
    if (left == kNone) return right;
    if (right == kNone) return left;
    // Only a strictly earlier stamp beats the left one, as in the scan.
    return time_[Slot(left)] > time_[Slot(right)] ? right : left;
  }

  const std::vector<TimeStamp>& time_;
  std::int64_t leaves_ = 1;
  std::vector<std::int64_t> node_;
};

}  // namespace

void SelectionSortByStartTime(RecordingCatalogue& catalogue) {
  const std::int64_t last = catalogue.LastIndex;
  assert(last < static_cast<std::int64_t>(catalogue.StartTime.size()));
  assert(catalogue.FileName.size() == catalogue.StartTime.size());
  if (last < 1) return;
  Tournament tournament(catalogue.StartTime, last + 1);
  for (std::int64_t i = 0; i < last; ++i) {
    // Entries before i are placed, so the winner is the first smallest of i .. last.
    const std::int64_t m = tournament.First();
    Exchange(catalogue, i, m);
    tournament.Remove(i);
    // Entry m now holds the stamp that stood at i. Replayed after the removal of i, so
    // that the matches shared by both paths see both changes.
    if (m != i) tournament.Replay(m);
  }
}

void SelectionSortByStartTimeLinear(RecordingCatalogue& catalogue) {
  const std::int64_t last = catalogue.LastIndex;
  assert(last < static_cast<std::int64_t>(catalogue.StartTime.size()));
  assert(catalogue.FileName.size() == catalogue.StartTime.size());
  const TimeStamp* const time = catalogue.StartTime.data();
  for (std::int64_t i = 0; i < last; ++i) {
    std::int64_t m = i;
    TimeStamp smallest = time[i];
    // Only a strictly earlier stamp moves the minimum: among equal stamps the first one
    // found stays, which decides the order of equal entries.
    for (std::int64_t j = i + 1; j <= last; ++j) {
      if (smallest > time[j]) {
        smallest = time[j];
        m = j;
      }
    }
    Exchange(catalogue, i, m);
  }
}

}  // namespace memmerge
