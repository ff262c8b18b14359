#pragma once

#include <cstdint>
#include <vector>

#include "catalogue/recording_catalogue.h"

namespace memmerge {

/// One step of the walk over the two catalogues.
struct WalkStep {
  enum Kind {
    Pair,        // master and slave started within the tolerance: merge them
    NoPartner,   // the master started too early for the current slave: no output
    LeaveSlave,  // the walk moves past the slave for good
  };
  Kind kind = NoPartner;
  std::int64_t master = -1;  // catalogue index; -1 for LeaveSlave
  std::int64_t slave = -1;   // catalogue index; -1 for NoPartner
};

/// The walk of a merge run, before anything is read or written: each master file in
/// start-time order is compared with the current slave file; within the tolerance they
/// pair (the slave stays current, so it may pair again); a master that started earlier
/// than the slave by more has no partner; a slave that started earlier by more is left
/// and the next one becomes current. The walk ends when the masters run out (leaving
/// the current slave) or the slaves do (the remaining masters get no step). Every
/// master file but those ends in exactly one Pair or NoPartner step; every slave the
/// walk reaches is left once. An empty slave catalogue gives no step at all.
std::vector<WalkStep> WalkCatalogues(double tolerance_seconds, const RecordingCatalogue& master,
                                     const RecordingCatalogue& slave);

}  // namespace memmerge
