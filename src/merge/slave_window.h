#pragma once

#include <cstdint>
#include <vector>

#include "base/result.h"
#include "memfile/word_format.h"
#include "merge/data_merge.h"
#include "merge/sample_kernels.h"
#include "merge/value_fault.h"

namespace memmerge::detail {

/// How the slave window's rows came into memory: all of them, or the reason they did
/// not. A read that fails ends the merge at once; a word that fails is a value fault
/// of the slave (Check::SlaveValues) to be weighed against the others.
struct WindowStatus {
  Status read;  // failed: the slave could not be read
  Fault fault;  // the first word of the rows that does not decode or scale

  explicit operator bool() const { return read && !fault; }
};

/// The slave's values, decoded and scaled, around the positions the interpolation needs.
/// The slave is read in order from its first sample and every word is checked once as it
/// arrives, so the first word that fails is the first in the file, as in a merge that
/// decoded the whole slave before anything else; only a few rows are kept. Positions
/// that run backwards (a negative rate) read rows again.
class SlaveWindow {
 public:
  /// At most capacity rows (at least 2) of the input's slave in memory.
  SlaveWindow(const DataMergeInput& in, std::int64_t capacity);

  bool Holds(std::int64_t lo, std::int64_t hi) const { return lo >= first_ && hi < end_; }
  /// Rows lo..hi (hi <= lo + 1, hi below N_S) into memory.
  WindowStatus Fetch(std::int64_t lo, std::int64_t hi);
  /// Row j, once in memory.
  const double* Row(std::int64_t j) const { return values_.data() + (j - first_) * cs_; }
  /// The rows in memory: first_row() .. end_row() - 1.
  std::int64_t first_row() const { return first_; }
  std::int64_t end_row() const { return end_; }
  /// The values of the rows in memory.
  const ValueRange& range() const { return range_; }

  /// Checks the rows no position reached: the whole-record merge decoded them too.
  WindowStatus Drain();

 private:
  WindowStatus Load(std::int64_t from, std::int64_t count, double* dest);

  const DataMergeInput& in_;
  std::int64_t cs_, ns_;
  std::int64_t capacity_;
  std::vector<StoredWord> words_;  // as read
  std::vector<double> values_;     // rows first_ .. end_ - 1, decoded and scaled
  ValueRange range_;               // of those rows
  std::int64_t first_ = 0, end_ = 0;
  std::int64_t checked_ = 0;  // rows 0 .. checked_ - 1 have been decoded without a fault
};

}  // namespace memmerge::detail
