/*
 * Checks both selection sorts of a RecordingCatalogue by start time against a plain textbook
 * selection sort. Fixed cases pin the order, including the unstable order among equal stamps, and
 * seeded random catalogues check that both sorts make the same exchanges. Names and stamps sit in
 * parallel vectors, so each exchange must move both.
 */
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
  // LastIndex is the index of the last entry, so an empty list gives -1 and every sort's outer
  // loop runs zero times.
  catalogue.LastIndex = static_cast<std::int64_t>(entries.size()) - 1;
  return catalogue;
}

// The selection sort word for word: compare the entry at m with the entry at j.
void ReferenceSelectionSort(RecordingCatalogue& c) {
  for (std::int64_t i = 0; i <= c.LastIndex - 1; ++i) {
    std::int64_t m = i;
    for (std::int64_t j = i + 1; j <= c.LastIndex; ++j) {
      // Strict > keeps the first of several equal minima, and that choice fixes where equal stamps
      // end up.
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
  // In "two runs of equals", i=0 picks Y (3) and swaps it with X, giving Y X Z W. Then i=1 picks
  // W, the first 3 after Y, and swaps it with X, giving Y W Z X. At i=2 no stamp is below 5.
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
    for (const auto sort : {&SelectionSortByStartTime, &SelectionSortByStartTimeLinear}) {
      SCOPED_TRACE(std::string(c.name) + (sort == &SelectionSortByStartTime ? " (tree)" : " (linear)"));
      RecordingCatalogue catalogue = CatalogueOf(c.entries);
      sort(catalogue);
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
}

TEST(SelectionSort, MakesTheExchangesOfTheTextbookLoop) {
  // A fixed seed makes every run draw the same catalogues, so a failure repeats.
  std::mt19937 random(20121006);
  struct Shape {
    const char* name;
    int rounds;
    int max_size;
    TimeStamp distinct;  // how many different stamps; few make many ties
  };
  const Shape shapes[] = {
      {"all equal", 50, 70, 1},
      {"many ties", 300, 130, 4},
      {"some ties", 200, 300, 100},
      {"large", 3, 5000, 50},
  };
  for (const auto& shape : shapes) {
    for (int round = 0; round < shape.rounds; ++round) {
      SCOPED_TRACE(std::string(shape.name) + " " + std::to_string(round));
      // Sizes run from 0 to max_size inclusive, so empty and one-entry catalogues come up too.
      const int size = static_cast<int>(random() % static_cast<unsigned>(shape.max_size + 1));
      std::vector<std::pair<std::string, TimeStamp>> entries;
      for (int k = 0; k < size; ++k) {
        // Stamps taken modulo distinct lie in 0..distinct-1. With distinct 1 all stamps are equal,
        // and only the exchanges decide the result.
        entries.emplace_back("F" + std::to_string(k), static_cast<TimeStamp>(random()) % shape.distinct);
      }
      RecordingCatalogue tree = CatalogueOf(entries);
      RecordingCatalogue linear = tree;
      RecordingCatalogue reference = tree;
      SelectionSortByStartTime(tree);
      SelectionSortByStartTimeLinear(linear);
      ReferenceSelectionSort(reference);
      // Comparing names as well as stamps catches a sort that reaches the right order of stamps
      // through different exchanges.
      ASSERT_EQ(tree.FileName, reference.FileName);
      ASSERT_EQ(tree.StartTime, reference.StartTime);
      ASSERT_EQ(linear.FileName, reference.FileName);
    }
  }
}

}  // namespace
}  // namespace memmerge
