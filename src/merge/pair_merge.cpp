/*
 * Merges one master/slave pair into one file. CheckBeforeData makes every check that needs no
 * sample and builds the merged header: both headers, the pretrigger counts, each file's data
 * section, that master and slave differ, and that the output is neither source. CheckPair stops
 * after those checks. MergeChecked goes on to stream the data through StreamMergedData into a
 * StagedOutputFile and then commits it. MergePair turns an allocation failure anywhere in this
 * into an OutOfMemory error.
 */
#include "merge/pair_merge.h"

#include <new>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "base/output_file.h"
#include "memfile/data_section.h"
#include "memfile/header_block.h"
#include "memfile/number_text.h"
#include "memfile/record_values.h"
#include "merge/data_merge.h"
#include "merge/merged_header.h"
#include "merge/slave_time_map.h"

namespace memmerge {
namespace {

// A comparison that reports an error counts as two different files, so only a positive answer
// blocks the pair.
bool SameFile(const std::filesystem::path& a, const std::filesystem::path& b) {
  std::error_code error;
  return std::filesystem::equivalent(a, b, error) && !error;
}

// Both sources open and everything the merge needs of them before it reads a sample.
struct CheckedPair {
  ReadOnlyFile master;
  ReadOnlyFile slave;
  // This is the factor SampleScaleFactorFor gives for the two formats; it scales both the slave's
  // samples and the slave's range text.
  float factor = 1.0f;
  std::int32_t master_pretrigger = 0;
  std::int32_t slave_pretrigger = 0;
  std::vector<std::uint8_t> header;  // the merged file's header blocks
};

Result<CheckedPair> CheckBeforeData(const PairRequest& request) {
  const std::string master_name = DisplayPath(request.master_path);
  const std::string slave_name = DisplayPath(request.slave_path);
  if (auto usable = CheckUsableForData(request.master_header, master_name); !usable) return usable.error();
  if (auto usable = CheckUsableForData(request.slave_header, slave_name); !usable) return usable.error();

  const float factor = SampleScaleFactorFor(request.master_header.Format, request.slave_header.Format);
  const auto master_pretrigger = PretriggerSamplesOf(request.master_header, master_name);
  if (!master_pretrigger) return master_pretrigger.error();
  const auto slave_pretrigger = PretriggerSamplesOf(request.slave_header, slave_name);
  if (!slave_pretrigger) return slave_pretrigger.error();

  // The files are opened only after both headers pass, so a header fault is reported before an
  // unreadable file.
  auto master = ReadOnlyFile::Open(request.master_path);
  if (!master) return master.error();
  auto slave = ReadOnlyFile::Open(request.slave_path);
  if (!slave) return slave.error();
  const auto fits = [](const ReadOnlyFile& file, const RecordingHeader& header) {
    return CheckDataSectionInFile(file, header.HeaderBlockCount, header.AnalogChannelCount(), header.TotalSampleCount);
  };
  if (auto checked = fits(*master, request.master_header); !checked) return checked.error();
  if (auto checked = fits(*slave, request.slave_header); !checked) return checked.error();
  // This comparison runs only after both files have opened and shown room for their data sections.
  if (SameFile(request.master_path, request.slave_path)) {
    return MakeError(ErrorKind::Invalid, Msg(MessageId::MasterIsSlave, master_name));
  }
  // The output is compared with each source in turn, and the first match names that source in the
  // error.
  for (const auto& source : {request.master_path, request.slave_path}) {
    if (SameFile(request.output_path, source)) {
      return MakeError(ErrorKind::Invalid,
                       Msg(MessageId::OutputOverwritesSource, DisplayPath(request.output_path), DisplayPath(source)));
    }
  }

  // The merged header is built from the open files: the master's blocks and the slave's active
  // channel blocks.
  auto header = BuildMergedHeader(*master, *slave, request.master_header, request.slave_header, factor);
  if (!header) return header.error();
  return CheckedPair{std::move(*master), std::move(*slave), factor,
                     *master_pretrigger, *slave_pretrigger, std::move(*header)};
}

DataMergeInput InputOf(const PairRequest& request, const CheckedPair& pair) {
  return {pair.master,           pair.slave,  request.master_header,   request.slave_header,   pair.master_pretrigger,
          pair.slave_pretrigger, pair.factor, request.master_inverted, request.slave_inverted, request.resampling,
          request.correction};
}

Result<PairMerged> MergeChecked(const PairRequest& request, std::optional<ChunkRows> chunk_rows) {
  const auto checked = CheckBeforeData(request);
  if (!checked) return checked.error();
  const DataMergeInput input = InputOf(request, *checked);
  // Tests pass rows to move chunk boundaries; otherwise the rows come from DefaultChunkRows for
  // this input.
  const ChunkRows rows = chunk_rows ? *chunk_rows : DefaultChunkRows(input);
  // The merged record has every channel of both sides, so a master with 4 channels and a slave
  // with 3 give rows 7 channels wide.
  const std::int64_t width = request.master_header.AnalogChannelCount() + request.slave_header.AnalogChannelCount();

  // The data is written while it is computed. An output that cannot be created or
  // written does not stop the computing: a value fault anywhere in the record is still
  // the reason the pair fails, as when all the data was computed before the output was
  // made.
  auto output = StagedOutputFile::Create(request.output_path);
  // A failure to create the output or to write the header is kept here and returned only after the
  // data has been computed.
  const Status header_written = output ? output->Write(checked->header) : Status{};
  const bool writing = output && header_written;
  // While writing is false, every chunk is dropped, but StreamMergedData still computes the whole
  // record, so a value fault can still fail the pair.
  const auto write = [&output, writing](std::span<const std::uint8_t> bytes) -> Status {
    if (!writing) return {};
    return output->Write(bytes);
  };
  if (auto data = StreamMergedData(input, rows, write); !data) return data.error();
  // The errors come in a fixed order: a data fault, then a failed creation, then a failed header
  // write, then a failed commit.
  if (!output) return output.error();
  if (!header_written) return header_written.error();
  if (auto committed = output->Commit(); !committed) return committed.error();
  // The size is the header area plus the data section for width channels over the master's sample
  // count, since the merged record keeps the master's length.
  return PairMerged{IsAlignedCase(input),
                    checked->header.size() + DataSectionBytes(width, request.master_header.TotalSampleCount)};
}

}  // namespace

// An empty chunk size means the default chunks.
Result<PairMerged> MergePair(const PairRequest& request) { return detail::MergePairInChunks(request, std::nullopt); }

Result<PairMerged> detail::MergePairInChunks(const PairRequest& request, std::optional<ChunkRows> rows) {
  // Only std::bad_alloc is caught here; any other exception leaves MergePair.
  try {
    return MergeChecked(request, rows);
  } catch (const std::bad_alloc&) {
    return MakeError(ErrorKind::OutOfMemory, Msg(MessageId::NotEnoughMemoryToMerge, DisplayPath(request.master_path),
                                                 DisplayPath(request.slave_path)));
  }
}

// This runs the same checks as MergePair but creates no output and reads no sample.
Result<bool> CheckPair(const PairRequest& request) {
  const auto checked = CheckBeforeData(request);
  if (!checked) return checked.error();
  return IsAlignedCase(InputOf(request, *checked));
}

}  // namespace memmerge
