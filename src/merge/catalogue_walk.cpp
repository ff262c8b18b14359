#include "merge/catalogue_walk.h"

#include <cstdlib>

namespace memmerge {

std::vector<WalkStep> WalkCatalogues(double tolerance_seconds, const RecordingCatalogue& master_catalogue,
                                     const RecordingCatalogue& slave_catalogue) {
  std::vector<WalkStep> steps;
  const std::int64_t last_master = master_catalogue.LastIndex;
  const std::int64_t last_slave = slave_catalogue.LastIndex;
  if (last_slave < 0) return steps;
  std::int64_t slave = 0;
  for (std::int64_t master = 0; master <= last_master; ++master) {
    for (;;) {
      const TimeStamp master_start = master_catalogue.StartTime[master];
      const TimeStamp slave_start = slave_catalogue.StartTime[slave];
      // Whole seconds apart, in 64 bits: the zero stamp of an unrecognised file lies
      // more than 2^31 seconds before any real recording.
      const auto difference = static_cast<double>(std::llabs(master_start - slave_start));
      if (difference <= tolerance_seconds) {
        steps.push_back({WalkStep::Pair, master, slave});
        break;
      }
      if (master_start <= slave_start) {
        steps.push_back({WalkStep::NoPartner, master, -1});
        break;
      }
      steps.push_back({WalkStep::LeaveSlave, -1, slave});
      if (++slave > last_slave) return steps;  // the remaining masters have no partner
    }
  }
  steps.push_back({WalkStep::LeaveSlave, -1, slave});
  return steps;
}

}  // namespace memmerge
