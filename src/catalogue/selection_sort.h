#pragma once

#include "catalogue/recording_catalogue.h"

namespace memmerge {

/// Sorts entries 0 to LastIndex ascending by StartTime, moving each name with its time
/// stamp, by the selection sort whose order among equal time stamps the pairing relies
/// on: for i = 0 .. LastIndex - 1 the first entry holding the smallest time stamp of
/// i .. LastIndex is exchanged with entry i (also when it is entry i itself). The
/// exchanges can change the order of equal entries: [X 5, Y 3, Z 5, W 3] gives
/// [Y, W, Z, X]. The smallest stamp is found through a tournament tree, so the sort
/// makes exactly the exchanges of the textbook loop in O(n log n) instead of O(n²).
void SelectionSortByStartTime(RecordingCatalogue& catalogue);

/// The same sort with the smallest stamp found by a scan of the rest, as the textbook
/// loop does: quadratic. The reference the tree is checked and timed against.
void SelectionSortByStartTimeLinear(RecordingCatalogue& catalogue);

}  // namespace memmerge
