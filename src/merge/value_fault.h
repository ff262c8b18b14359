#pragma once

#include <cstdint>
#include <tuple>

#include "base/file_io.h"
#include "base/result.h"
#include "memfile/word_format.h"
#include "merge/data_merge.h"

namespace memmerge::detail {

/// Where and why a value left what its word format or 16 bits hold. The hot loops only
/// record this; the message is built once, outside them.
struct Fault {
  enum Kind { None, Undecodable, CannotNegate, Unencodable, ScaledTooLarge, DifferenceTooLarge } kind = None;
  std::int64_t channel = 0;  // 0-based within the side
  std::int64_t sample = 0;
  int value = 0;  // the value that did not fit, or y1 of a difference
  int other = 0;  // y0 of a difference
  StoredWord word{};
  bool at_master_sample = false;  // sample counts master samples (resampled slave columns)

  explicit operator bool() const { return kind != None; }
};

/// The fault as the error that fails the pair (ValueLimit), naming file, the source the
/// value comes from; target_format is the merged file's word format, factor the slave's
/// scale onto it.
Error FaultError(const Fault& fault, const ReadOnlyFile& file, WordFormat target_format, float factor);

/// The checks of the data merge. The merge of a whole record in memory ran them one
/// after the other, each over the whole record: aligned, the master's inverted channels
/// and then the slave's channels; resampling, every slave value, then the master's
/// inverted channels, then the interpolation.
enum class Check { SlaveValues, MasterInversion, AlignedSlave, Interpolation };

/// Of the faults the chunks have found so far, the one that merge met first. A chunk
/// runs every check on its own rows, so a later chunk may still find a fault that an
/// earlier check would have met.
class FirstFault {
 public:
  /// first_check: the check the case runs first over the whole record (SlaveValues when
  /// resampling, MasterInversion aligned).
  explicit FirstFault(Check first_check) : first_check_(first_check) {}

  /// Keeps fault, found by check, when the whole-record merge would meet it before the
  /// one kept so far. An empty fault changes nothing.
  void Offer(const Fault& fault, Check check);
  bool found() const { return static_cast<bool>(fault_); }
  /// Whether nothing found later can come first: the first check of a case meets the
  /// record in the order it is streamed, sample by sample.
  bool settled() const { return found() && check_ == first_check_; }

  /// The fault kept, as the error naming the master's file for MasterInversion and the
  /// slave's for every other check.
  Error ToError(const DataMergeInput& in) const;

 private:
  static std::tuple<int, std::int64_t, std::int64_t> Key(const Fault& fault, Check check);

  Check first_check_;
  Fault fault_;
  Check check_ = Check::SlaveValues;
};

}  // namespace memmerge::detail
