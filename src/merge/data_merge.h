#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "base/file_io.h"
#include "base/result.h"
#include "memfile/recording_header.h"
#include "merge/chunk_pipeline.h"
#include "merge/merge_settings.h"

namespace memmerge {

/// Everything the data merge of one pair reads.
struct DataMergeInput {
  const ReadOnlyFile& master;
  const ReadOnlyFile& slave;
  const RecordingHeader& master_header;
  const RecordingHeader& slave_header;
  std::int32_t master_pretrigger = 0;  // PretriggerSamples of each side
  std::int32_t slave_pretrigger = 0;
  float sample_scale_factor = 1.0f;
  ChannelSet master_inverted;  // by position among the side's active channels
  ChannelSet slave_inverted;
  /// How slave values between its samples are found, and the slave's delay and drift:
  /// with a correction, or with the sinc for a pair that is not aligned, the slave is
  /// placed by its time in double precision (CorrectedTimeMap) instead of the plain
  /// merge's single precision position map.
  Resampling resampling = Resampling::Linear;
  std::optional<TimeCorrection> correction;
};

/// Same rate text and same pre-trigger samples, and no correction: slave sample k is
/// taken for master sample k. Otherwise the slave is resampled onto the master's time
/// base.
bool IsAlignedCase(const DataMergeInput& input);

/// Bytes of merged rows computed at a time: large enough that a write and a read cost
/// little per byte, small enough that the chunks in flight stay a few MiB whatever the
/// record's length.
inline constexpr std::size_t kMergedChunkBytes = std::size_t{1} << 20;

/// Bytes of decoded slave values held at a time when resampling (8 a value): a window
/// that stays in the processor's cache beside a chunk.
inline constexpr std::size_t kSlaveWindowBytes = std::size_t{1} << 20;

/// How the merged data section is cut: merged rows per chunk, and slave rows held at a
/// time when resampling (at least 2: an interpolation reads two neighbours).
struct ChunkRows {
  std::int64_t merged = 1;
  std::int64_t slave = 2;
};

/// Chunks of about kMergedChunkBytes, windows of about kSlaveWindowBytes.
ChunkRows DefaultChunkRows(const DataMergeInput& input);

/// Builds the merged data section chunk by chunk and hands each chunk to write as soon
/// as it is complete, on a second thread while the next is computed: master samples each carrying the master's channels
/// (copied, or negated where inverted) and then the slave's, aligned or linearly interpolated at the master's sample
/// times, in the master's word format. Each source is read once, in order, a chunk at a time (a slave whose positions
/// run backwards, by a negative rate, is read again where they need it).
///
/// Fails when a value leaves what its word format or 16 bits hold, or a side holds more
/// samples than its record span in the resampling case; then nothing more is delivered,
/// and the fault named is the one a merge of the whole record in memory would meet
/// first, so the rest of the record is still checked where an earlier fault could lie.
/// A source that cannot be read to the end fails at once. A failed write is reported
/// when no value fault is. Expects both files checked to hold their data sections.
Status StreamMergedData(const DataMergeInput& input, ChunkRows rows, const ChunkPipeline::WriteFunction& write);

}  // namespace memmerge

namespace memmerge {

/// The checks StreamMergedData makes of a pair before it reads a sample (in the
/// resampling case, the record spans and each side's samples within its span).
Status CheckDataMergeable(const DataMergeInput& input);

/// The data section of a set, one master and several slaves, in one pass: each step is
/// the input of one merge of the chain ((M + S1) + S2) + ..., its master the merged file
/// of the steps before it (steps[0].master_header is the master's, every later one the
/// header the chain's merged file carries), its slave the next slave. The merged rows
/// hold the master's columns and then every slave's, each computed as its step alone
/// computes them: the chain's file, without the files in between. Fails as the chain
/// does: with the first step that fails, by the fault that step alone names (a later
/// step is not heard once an earlier one has failed). Only steps[0] may invert master
/// channels; its master file is the only one read for the master's columns.
///
/// The slaves' columns of a chunk are computed on two threads, each taking whole stages,
/// besides the pipeline's; with Threads::One (or where no thread can be had) everything
/// is done on the calling thread, to the same bytes and the same failure.
Status StreamMergedSetData(const std::vector<DataMergeInput>& steps, std::optional<ChunkRows> rows,
                           const ChunkPipeline::WriteFunction& write,
                           ChunkPipeline::Threads threads = ChunkPipeline::Threads::Two);

}  // namespace memmerge
