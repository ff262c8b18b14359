#include "catalogue/selection_sort.h"

#include <cassert>
#include <cstdint>
#include <utility>

namespace memmerge {

void SelectionSortByStartTime(RecordingCatalogue& catalogue) {
  const std::int64_t last = catalogue.LastIndex;
  assert(last < static_cast<std::int64_t>(catalogue.StartTime.size()));
  assert(catalogue.FileName.size() == catalogue.StartTime.size());
  TimeStamp* const time = catalogue.StartTime.data();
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
    std::swap(time[i], time[m]);
    std::swap(catalogue.FileName[static_cast<std::size_t>(i)], catalogue.FileName[static_cast<std::size_t>(m)]);
  }
}

}  // namespace memmerge
