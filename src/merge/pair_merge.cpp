#include "merge/pair_merge.h"

#include <new>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "memfile/data_section.h"
#include "memfile/header_block.h"
#include "memfile/number_text.h"
#include "memfile/output_file.h"
#include "merge/data_merge.h"
#include "merge/merged_header.h"
#include "merge/pair_values.h"

namespace memmerge {
namespace {

Status CheckSide(const RecordingHeader& header, const std::string& name) {
  if (header.AnalogChannelCount() < 1) return MakeError(ErrorKind::Unusable, Msg(MessageId::NoActiveChannel, name));
  if (header.TotalSampleCount < 1) {
    return MakeError(ErrorKind::Unusable,
                     Msg(MessageId::NoSamples, name, NumberText(static_cast<float>(header.TotalSamples))));
  }
  const int last_channel_block = header.Channels.back().Block;
  if (header.HeaderBlockCount <= last_channel_block) {
    return MakeError(ErrorKind::Unusable,
                     Msg(MessageId::HeaderEndsBeforeChannels, name, header.HeaderBlockCount, last_channel_block));
  }
  return {};
}

Status CheckDataSectionFits(const ReadOnlyFile& file, const RecordingHeader& header) {
  const std::uint64_t end = DataSectionOffset(header.HeaderBlockCount) +
                            DataSectionBytes(header.AnalogChannelCount(), header.TotalSampleCount);
  if (file.size() >= end) return {};
  return MakeError(ErrorKind::TooShort,
                   Msg(MessageId::ShorterThanDataSection, DisplayPath(file.path()), file.size(), end));
}

bool SameFile(const std::filesystem::path& a, const std::filesystem::path& b) {
  std::error_code error;
  return std::filesystem::equivalent(a, b, error) && !error;
}

// Both sources open and everything the merge needs of them before it reads a sample.
struct CheckedPair {
  ReadOnlyFile master;
  ReadOnlyFile slave;
  float factor = 1.0f;
  std::int32_t master_pretrigger = 0;
  std::int32_t slave_pretrigger = 0;
  std::vector<std::uint8_t> header;  // the merged file's header blocks
};

Result<CheckedPair> CheckBeforeData(const PairRequest& request) {
  const std::string master_name = DisplayPath(request.master_path);
  const std::string slave_name = DisplayPath(request.slave_path);
  if (auto checked = CheckSide(request.master_header, master_name); !checked) return checked.error();
  if (auto checked = CheckSide(request.slave_header, slave_name); !checked) return checked.error();

  const float factor = SampleScaleFactorFor(request.master_header.Format, request.slave_header.Format);
  const auto master_pretrigger = PretriggerSamplesOf(request.master_header, master_name);
  if (!master_pretrigger) return master_pretrigger.error();
  const auto slave_pretrigger = PretriggerSamplesOf(request.slave_header, slave_name);
  if (!slave_pretrigger) return slave_pretrigger.error();

  auto master = ReadOnlyFile::Open(request.master_path);
  if (!master) return master.error();
  auto slave = ReadOnlyFile::Open(request.slave_path);
  if (!slave) return slave.error();
  if (auto fits = CheckDataSectionFits(*master, request.master_header); !fits) return fits.error();
  if (auto fits = CheckDataSectionFits(*slave, request.slave_header); !fits) return fits.error();
  if (SameFile(request.master_path, request.slave_path)) {
    return MakeError(ErrorKind::Invalid, Msg(MessageId::MasterIsSlave, master_name));
  }
  for (const auto& source : {request.master_path, request.slave_path}) {
    if (SameFile(request.output_path, source)) {
      return MakeError(ErrorKind::Invalid,
                       Msg(MessageId::OutputOverwritesSource, DisplayPath(request.output_path), DisplayPath(source)));
    }
  }

  auto header = BuildMergedHeader(*master, *slave, request.master_header, request.slave_header, factor);
  if (!header) return header.error();
  return CheckedPair{std::move(*master), std::move(*slave), factor,
                     *master_pretrigger, *slave_pretrigger, std::move(*header)};
}

DataMergeInput InputOf(const PairRequest& request, const CheckedPair& pair) {
  return {pair.master,           pair.slave,  request.master_header,   request.slave_header,  pair.master_pretrigger,
          pair.slave_pretrigger, pair.factor, request.master_inverted, request.slave_inverted};
}

Result<PairMerged> MergeChecked(const PairRequest& request) {
  const auto checked = CheckBeforeData(request);
  if (!checked) return checked.error();
  const DataMergeInput input = InputOf(request, *checked);
  auto data = BuildMergedData(input);
  if (!data) return data.error();

  auto output = StagedOutputFile::Create(request.output_path);
  if (!output) return output.error();
  if (auto written = output->Write(checked->header); !written) return written.error();
  if (auto written = WriteDataSection(*output, *data); !written) return written.error();
  if (auto committed = output->Commit(); !committed) return committed.error();
  return PairMerged{IsAlignedCase(input), checked->header.size() + data->bytes().size()};
}

}  // namespace

Result<PairMerged> MergePair(const PairRequest& request) {
  try {
    return MergeChecked(request);
  } catch (const std::bad_alloc&) {
    return MakeError(ErrorKind::OutOfMemory, Msg(MessageId::NotEnoughMemoryToMerge, DisplayPath(request.master_path),
                                                 DisplayPath(request.slave_path)));
  }
}

Result<bool> CheckPair(const PairRequest& request) {
  const auto checked = CheckBeforeData(request);
  if (!checked) return checked.error();
  return IsAlignedCase(InputOf(request, *checked));
}

}  // namespace memmerge
