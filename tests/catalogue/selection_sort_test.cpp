#include "catalogue/selection_sort.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

namespace memmerge {
namespace {

RecordingCatalogue CatalogueOf(const std::vector<std::pair<std::string, TimeStamp>>& entries) {
  RecordingCatalogue catalogue;
  for (const auto& [name, time] : entries) {
    catalogue.FileName.push_back(name);
    catalogue.StartTime.push_back(time);
  }
  catalogue.LastIndex = static_cast<std::int64_t>(entries.size()) - 1;
  return catalogue;
}

// The selection sort word for word: compare the entry at m with the entry at j.
void ReferenceSelectionSort(RecordingCatalogue& c) {
  for (std::int64_t i = 0; i <= c.LastIndex - 1; ++i) {
    std::int64_t m = i;
    for (std::int64_t j = i + 1; j <= c.LastIndex; ++j) {
      if (c.StartTime[m] > c.StartTime[j]) m = j;
    }
    std::swap(c.StartTime[i], c.StartTime[m]);
    std::swap(c.FileName[i], c.FileName[m]);
  }
}

TEST(SelectionSort, OrdersByStartTimeAndKeepsItsOrderAmongEquals) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, TimeStamp>> entries;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"empty", {}, {}},
      {"one", {{"A", 7}}, {"A"}},
      {"unrecognised sorts first", {{"A", 36005}, {"B", 0}, {"C", 36000}}, {"B", "C", "A"}},
      {"sorted stays", {{"A", 1}, {"B", 2}, {"C", 3}}, {"A", "B", "C"}},
      {"reversed", {{"C", 3}, {"B", 2}, {"A", 1}}, {"A", "B", "C"}},
      {"equal pair in front keeps its order", {{"P", 1}, {"Q", 1}}, {"P", "Q"}},
      // The exchange with entry 0 carries A behind B, unlike a stable sort.
      {"exchange reorders equals", {{"A", 2}, {"B", 2}, {"C", 1}}, {"C", "B", "A"}},
      {"two runs of equals", {{"X", 5}, {"Y", 3}, {"Z", 5}, {"W", 3}}, {"Y", "W", "Z", "X"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingCatalogue catalogue = CatalogueOf(c.entries);
    SelectionSortByStartTime(catalogue);
    EXPECT_EQ(catalogue.FileName, c.expected);
    // Each name keeps its own time stamp.
    for (std::size_t i = 0; i < c.expected.size(); ++i) {
      for (const auto& [name, time] : c.entries) {
        if (name == catalogue.FileName[i]) {
          EXPECT_EQ(catalogue.StartTime[i], time) << name;
        }
      }
    }
  }
}

TEST(SelectionSort, MatchesTheTextbookLoopOnManyEqualStamps) {
  std::mt19937 random(20121006);
  for (int round = 0; round < 200; ++round) {
    SCOPED_TRACE(round);
    const int size = static_cast<int>(random() % 60);
    std::vector<std::pair<std::string, TimeStamp>> entries;
    for (int k = 0; k < size; ++k) entries.emplace_back("F" + std::to_string(k), random() % 6);
    RecordingCatalogue sorted = CatalogueOf(entries);
    RecordingCatalogue reference = sorted;
    SelectionSortByStartTime(sorted);
    ReferenceSelectionSort(reference);
    ASSERT_EQ(sorted.FileName, reference.FileName);
    ASSERT_EQ(sorted.StartTime, reference.StartTime);
  }
}

}  // namespace
}  // namespace memmerge
