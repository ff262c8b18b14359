/*
 * Merges a master with several slaves as a chain, (M + S1) + S2 and so on, into one output, or
 * only checks that it could. A request with one slave is turned into a PairRequest and handled by
 * the pair merge. Otherwise SetChecker walks the slaves in order. It builds each step's merged
 * header from the previous step's header area and parses it back as the next step's master header,
 * so no intermediate file is written. MergeChecked then streams the data of all steps through
 * StreamMergedSetData into a staged output, which is committed only after the data, the header and
 * every write succeed.
 */
#include "merge/set_merge.h"

#include <memory>
#include <new>
#include <string>
#include <system_error>
#include <utility>

#include "base/output_file.h"
#include "memfile/data_section.h"
#include "memfile/header_block.h"
#include "memfile/record_values.h"
#include "merge/merged_header.h"
#include "merge/pair_merge.h"
#include "merge/slave_time_map.h"

namespace memmerge {
namespace {

// An error counts as different files, so a pair of paths that cannot be compared never stops a
// merge here.
bool SameFile(const std::filesystem::path& a, const std::filesystem::path& b) {
  std::error_code error;
  return std::filesystem::equivalent(a, b, error) && !error;
}

// One merge of the chain, checked as MergePair checks a pair before it reads a sample.
// Its master is the set's master for the first step and the merged file of the steps
// before for every later one: that file is never written, its header is built here and
// read back as a recording's header is.
struct Step {
  // The header this step treats as its master: the set's master for step 0, otherwise the header
  // parsed back from the previous step's built area.
  RecordingHeader master_header;
  std::int32_t master_pretrigger = 0;
  std::int32_t slave_pretrigger = 0;
  // Scale of this slave's values onto the step master's, from SampleScaleFactorFor on the two
  // formats.
  float factor = 1.0f;
  std::unique_ptr<ReadOnlyFile> slave;
  std::vector<std::uint8_t> header;  // the header area this step's merged file has
  bool aligned = false;
};

// The set's steps as far as they get: all of them, or those before the first that fails
// and its error.
struct CheckedSet {
  // Opened only at step 0; InputOf hands this same file to every step.
  std::unique_ptr<ReadOnlyFile> master;
  std::vector<Step> steps;
  std::optional<Error> failure;  // of step steps.size()
};

class SetChecker {
 public:
  explicit SetChecker(const SetRequest& request) : request_(request) {}

  // Errors that end the chain outright are returned directly: too many channels, or a built header
  // that does not parse or match the expected shape. A failing step check is stored in failure
  // instead, with the steps before it kept, so the caller can still run their data first.
  Result<CheckedSet> Check() {
    const std::string master_name = DisplayPath(request_.master_path);
    const int channels = SetChannelCount(request_);
    // The sum over the master and all slaves is checked before any file is opened.
    if (channels > kChannelSlots) {
      return MakeError(ErrorKind::Invalid, Msg(MessageId::SetTooManyChannels, master_name, channels, kChannelSlots));
    }
    CheckedSet set;
    RecordingHeader master_header = request_.master_header;
    for (std::size_t s = 0; s < request_.slave_paths.size(); ++s) {
      // master_header is moved into the step and replaced at the end of the loop by the parsed
      // merged header, so each step sees the previous step's result.
      auto step = CheckStep(s, set, std::move(master_header));
      if (!step) {
        set.failure = step.error();
        return set;
      }
      set.steps.push_back(std::move(*step));
      // The last step's header is the output's own header and is never parsed back.
      if (s + 1 == request_.slave_paths.size()) break;
      // The merged file of the steps so far, as the next step reads it.
      auto next = ParseRecordingHeader(set.steps.back().header, master_name);
      if (!next) return next.error();
      const Step& last = set.steps.back();
      // Expected width after step s is the master's channels plus those of slaves 0..s. For
      // example, a master of 4 and a first slave of 3 give 7 after step 0.
      std::int64_t width = request_.master_header.AnalogChannelCount();
      for (std::size_t before = 0; before <= s; ++before) width += request_.slave_headers[before].AnalogChannelCount();
      // Besides the width, the header block count must match the built area's size, the area must
      // reach kHeaderAreaBlocks, and the sample count must stay the master's.
      if (next->AnalogChannelCount() != width || BlockOffset(next->HeaderBlockCount) != last.header.size() ||
          last.header.size() < BlockOffset(kHeaderAreaBlocks) ||
          next->TotalSampleCount != request_.master_header.TotalSampleCount) {
        return MakeError(ErrorKind::Invalid, Msg(MessageId::SetChannelsBeyondSlots, master_name));
      }
      master_header = std::move(*next);
    }
    return set;
  }

 private:
  // Checks run in a fixed order, and the first failing check's error is returned: usable headers,
  // pre-trigger counts, files opened and long enough for their data, master distinct from slave,
  // output distinct from each source, then the merged header and data mergeability.
  Result<Step> CheckStep(std::size_t s, CheckedSet& set, RecordingHeader master_header) {
    const std::string master_name = DisplayPath(request_.master_path);
    const std::filesystem::path& slave_path = request_.slave_paths[s];
    const RecordingHeader& slave_header = request_.slave_headers[s];
    const std::string slave_name = DisplayPath(slave_path);
    Step step;
    step.master_header = std::move(master_header);
    if (auto usable = CheckUsableForData(step.master_header, master_name); !usable) return usable.error();
    if (auto usable = CheckUsableForData(slave_header, slave_name); !usable) return usable.error();
    step.factor = SampleScaleFactorFor(step.master_header.Format, slave_header.Format);
    const auto master_pretrigger = PretriggerSamplesOf(step.master_header, master_name);
    if (!master_pretrigger) return master_pretrigger.error();
    const auto slave_pretrigger = PretriggerSamplesOf(slave_header, slave_name);
    if (!slave_pretrigger) return slave_pretrigger.error();
    step.master_pretrigger = *master_pretrigger;
    step.slave_pretrigger = *slave_pretrigger;

    // The master is opened and its length is checked once, at step 0; later steps reuse
    // set.master.
    if (s == 0) {
      auto master = ReadOnlyFile::Open(request_.master_path);
      if (!master) return master.error();
      set.master = std::make_unique<ReadOnlyFile>(std::move(*master));
    }
    auto slave = ReadOnlyFile::Open(slave_path);
    if (!slave) return slave.error();
    step.slave = std::make_unique<ReadOnlyFile>(std::move(*slave));
    const auto fits = [](const ReadOnlyFile& file, const RecordingHeader& header) {
      return CheckDataSectionInFile(file, header.HeaderBlockCount, header.AnalogChannelCount(),
                                    header.TotalSampleCount);
    };
    if (s == 0) {
      if (auto checked = fits(*set.master, step.master_header); !checked) return checked.error();
    }
    if (auto checked = fits(*step.slave, slave_header); !checked) return checked.error();
    if (SameFile(request_.master_path, slave_path)) {
      return MakeError(ErrorKind::Invalid, Msg(MessageId::MasterIsSlave, master_name));
    }
    // The output against every source, each where its step meets it.
    std::vector<std::filesystem::path> sources;
    // The master is compared with the output only at step 0, and each later step compares only its
    // own slave, so across the checked steps each source is compared once.
    if (s == 0) sources.push_back(request_.master_path);
    sources.push_back(slave_path);
    for (const auto& source : sources) {
      if (SameFile(request_.output_path, source)) {
        return MakeError(ErrorKind::Invalid, Msg(MessageId::OutputOverwritesSource, DisplayPath(request_.output_path),
                                                 DisplayPath(source)));
      }
    }

    // Step 0 builds the header from both files; each later step extends the previous step's header
    // area.
    auto header = s == 0 ? BuildMergedHeader(*set.master, *step.slave, step.master_header, slave_header, step.factor)
                         : BuildMergedHeaderOnArea(set.steps.back().header, master_name, *step.slave,
                                                   step.master_header, slave_header, step.factor);
    if (!header) return header.error();
    step.header = std::move(*header);
    const DataMergeInput input = InputOf(s, set, step);
    if (auto mergeable = CheckDataMergeable(input); !mergeable) return mergeable.error();
    step.aligned = IsAlignedCase(input);
    return step;
  }

 public:
  // Only step 0 carries the master's inverted channels; later steps pass an empty set. A slave
  // with no entry in slave_inverted or slave_corrections gets no inversion and no correction.
  DataMergeInput InputOf(std::size_t s, const CheckedSet& set, const Step& step) const {
    const ChannelSet none;
    return {*set.master,
            *step.slave,
            step.master_header,
            request_.slave_headers[s],
            step.master_pretrigger,
            step.slave_pretrigger,
            step.factor,
            s == 0 ? request_.master_inverted : none,
            s < request_.slave_inverted.size() ? request_.slave_inverted[s] : none,
            request_.resampling,
            s < request_.slave_corrections.size() ? request_.slave_corrections[s] : std::nullopt};
  }

 private:
  // Held by reference, so the request must outlive the checker.
  const SetRequest& request_;
};

Result<SetMerged> MergeChecked(const SetRequest& request, std::optional<ChunkRows> rows,
                               ChunkPipeline::Threads threads) {
  SetChecker checker(request);
  auto set = checker.Check();
  if (!set) return set.error();
  std::vector<DataMergeInput> inputs;
  // Inputs are built for every checked step, including those before a failure.
  for (std::size_t s = 0; s < set->steps.size(); ++s) inputs.push_back(checker.InputOf(s, *set, set->steps[s]));

  if (set->failure) {
    // The chain met this step's error only once the steps before had merged their data:
    // a fault in that data is the reason it fails.
    if (!inputs.empty()) {
      // Discarding the bytes still computes, and so checks, every value of the steps before the
      // failure.
      const auto discard = [](std::span<const std::uint8_t>) -> Status { return {}; };
      if (auto data = StreamMergedSetData(inputs, rows, discard, threads); !data) return data.error();
    }
    return *set->failure;
  }

  const std::vector<std::uint8_t>& header = set->steps.back().header;
  // Full output width: the master's channels plus every slave's.
  std::int64_t width = request.master_header.AnalogChannelCount();
  for (const RecordingHeader& slave : request.slave_headers) width += slave.AnalogChannelCount();
  // As MergePair: the data is computed even when the output cannot be made, so that a
  // value fault is the reason the set fails.
  auto output = StagedOutputFile::Create(request.output_path);
  // When Create fails, no header is written and header_written stays a success, so the data fault,
  // then the output fault, then the header fault is reported, in that order.
  const Status header_written = output ? output->Write(header) : Status{};
  const bool writing = output && header_written;
  // Once writing has failed to start, the data is still computed but dropped.
  const auto write = [&output, writing](std::span<const std::uint8_t> bytes) -> Status {
    if (!writing) return {};
    return output->Write(bytes);
  };
  if (auto data = StreamMergedSetData(inputs, rows, write, threads); !data) return data.error();
  if (!output) return output.error();
  if (!header_written) return header_written.error();
  // Commit runs only after the data, the output and the header have all succeeded.
  if (auto committed = output->Commit(); !committed) return committed.error();
  SetMerged merged;
  for (const Step& step : set->steps) merged.aligned.push_back(step.aligned);
  // Output size is the header area plus a data section of the full width over the master's total
  // sample count.
  merged.output_bytes = header.size() + DataSectionBytes(width, request.master_header.TotalSampleCount);
  return merged;
}

}  // namespace

// Adds the master's analog channels to each slave's; Check compares this sum with kChannelSlots.
int SetChannelCount(const SetRequest& request) {
  int channels = request.master_header.AnalogChannelCount();
  for (const RecordingHeader& slave : request.slave_headers) channels += slave.AnalogChannelCount();
  return channels;
}

namespace {

// A set of one slave is a pair, merged and checked as one.
PairRequest PairOfTheOneSlave(const SetRequest& request) {
  // A slave with no inversion entry or correction entry gets an empty ChannelSet or no correction.
  return PairRequest{request.master_path,
                     request.slave_paths.front(),
                     request.output_path,
                     request.master_header,
                     request.slave_headers.front(),
                     request.master_inverted,
                     request.slave_inverted.empty() ? ChannelSet{} : request.slave_inverted.front(),
                     request.resampling,
                     request.slave_corrections.empty() ? std::nullopt : request.slave_corrections.front()};
}

}  // namespace

// Full merge with no row count given and the default thread setting.
Result<SetMerged> MergeSet(const SetRequest& request) { return detail::MergeSetInChunks(request, std::nullopt); }

Result<SetMerged> detail::MergeSetInChunks(const SetRequest& request, std::optional<ChunkRows> rows,
                                           ChunkPipeline::Threads threads) {
  // The single-slave path runs outside the try below, so a bad_alloc there is not turned into this
  // function's error.
  if (request.slave_paths.size() == 1) {
    const PairRequest pair = PairOfTheOneSlave(request);
    auto merged = MergePairInChunks(pair, rows);
    if (!merged) return merged.error();
    return SetMerged{{merged->aligned}, merged->output_bytes};
  }
  // Out-of-memory in the chain merge becomes an error naming the master and the first slave.
  try {
    return MergeChecked(request, rows, threads);
  } catch (const std::bad_alloc&) {
    return MakeError(ErrorKind::OutOfMemory, Msg(MessageId::NotEnoughMemoryToMerge, DisplayPath(request.master_path),
                                                 DisplayPath(request.slave_paths.front())));
  }
}

// Runs the same checks without opening an output, and returns each step's aligned flag. Unlike
// MergeChecked, a step failure is returned at once, without first running the data of the steps
// before it.
Result<std::vector<bool>> CheckSet(const SetRequest& request) {
  if (request.slave_paths.size() == 1) {
    const PairRequest pair = PairOfTheOneSlave(request);
    auto aligned = CheckPair(pair);
    if (!aligned) return aligned.error();
    return std::vector<bool>{*aligned};
  }
  SetChecker checker(request);
  auto set = checker.Check();
  if (!set) return set.error();
  if (set->failure) return *set->failure;
  std::vector<bool> aligned;
  for (const Step& step : set->steps) aligned.push_back(step.aligned);
  return aligned;
}

}  // namespace memmerge
