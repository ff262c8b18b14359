/*
 * Turns a recorded Fault into the ValueLimit error that fails a pair, and keeps, among the faults
 * that chunks offer, the one the whole-record merge would have met first. FaultError chooses one
 * message per fault kind and names the file, the channel and the sample, which counts master
 * samples when at_master_sample is set. FirstFault::Offer ranks faults by Key, a tuple that orders
 * by check first and then by sample and channel. ToError then names the master's file only for
 * MasterInversion.
 */
#include "merge/value_fault.h"

#include <cstdio>
#include <string>
#include <utility>

#include "memfile/number_text.h"

namespace memmerge::detail {
namespace {

// Shows the word's two bytes in stored order, b0 first: bytes 0x12 and 0x34 give "0x1234". Eight
// chars hold "0x", four hex digits and the terminator.
std::string WordText(StoredWord word) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%02X%02X", word.b0, word.b1);
  return text;
}

}  // namespace

Error FaultError(const Fault& fault, const ReadOnlyFile& file, WordFormat target_format, float factor) {
  const std::string name = DisplayPath(file.path());
  // Fault counts channels from 0, but the messages count from 1.
  const auto channel = fault.channel + 1;
  const Message where = Msg(fault.at_master_sample ? MessageId::MasterSampleAt : MessageId::SampleAt, fault.sample);
  const auto error = [](Message message) { return MakeError(ErrorKind::ValueLimit, std::move(message)); };
  switch (fault.kind) {
    case Fault::Undecodable:
      return error(Msg(MessageId::WordNotOffset8192, name, channel, where, WordText(fault.word)));
    case Fault::CannotNegate:
      return error(Msg(MessageId::CannotInvertMinimum, name, channel, where));
    case Fault::Unencodable:
      // The bound named follows the merged file's word format, not the slave's.
      return error(Msg(
          target_format == WordFormat::Offset8192 ? MessageId::ValueBeyondOffset8192 : MessageId::ValueBeyondSigned16,
          name, channel, where, fault.value));
    case Fault::ScaledTooLarge:
      return error(Msg(MessageId::ScaledValueTooLarge, name, channel, where, fault.value, NumberText(factor)));
    case Fault::DifferenceTooLarge:
      return error(Msg(MessageId::DifferenceTooLarge, name, channel, where, fault.value, fault.other));
    // A None fault, or a kind this switch does not list, falls through to an error that names only
    // the file.
    case Fault::None:
      break;
  }
  return error(Verbatim(name));
}

void FirstFault::Offer(const Fault& fault, Check check) {
  // An empty fault is ignored. The first real fault offered is always kept, and a later one
  // replaces it only when its key compares strictly lower, so on equal keys the earlier offer
  // stays.
  if (!fault || (found() && !(Key(fault, check) < Key(fault_, check_)))) return;
  fault_ = fault;
  check_ = check;
}

Error FirstFault::ToError(const DataMergeInput& in) const {
  // The merged file takes the master's word format, so the master's Format is the target for
  // Unencodable messages.
  return FaultError(fault_, check_ == Check::MasterInversion ? in.master : in.slave, in.master_header.Format,
                    in.sample_scale_factor);
}

// The order the whole-record merge meets faults in: check by check, and within a check
// sample by sample (channels within a sample), but for the aligned slave's, which ran
// one channel after the other.
std::tuple<int, std::int64_t, std::int64_t> FirstFault::Key(const Fault& fault, Check check) {
  // AlignedSlave and Interpolation share rank 2 without conflict, because aligned merges and
  // resampling merges never run both checks.
  switch (check) {
    case Check::SlaveValues:
      return {0, fault.sample, fault.channel};
    case Check::MasterInversion:
      return {1, fault.sample, fault.channel};
    case Check::AlignedSlave:  // one channel after the other
      return {2, fault.channel, fault.sample};
    case Check::Interpolation:
      break;
  }
  // Interpolation is ranked sample first, like the other checks.
  return {2, fault.sample, fault.channel};
}

}  // namespace memmerge::detail
