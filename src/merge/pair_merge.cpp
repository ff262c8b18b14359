#include "merge/pair_merge.h"

#include <new>
#include <string>
#include <system_error>

#include "memfile/data_section.h"
#include "memfile/header_block.h"
#include "memfile/output_file.h"
#include "merge/merged_header.h"
#include "merge/pair_values.h"

namespace memmerge {
namespace {

Status CheckSide(const SideInfo& info, const std::string& name) {
  if (info.AnalogChannelCount < 1) return MakeError(ErrorKind::Unusable, name + ": no active analog channel");
  if (info.TotalSampleCount < 1) {
    return MakeError(ErrorKind::Unusable, name + ": no samples (total samples " + info.TotalSamples + ")");
  }
  const int last_channel_block = info.AnalogChannelBlock[info.AnalogChannelCount - 1];
  if (info.HeaderBlockCount <= last_channel_block) {
    return MakeError(ErrorKind::Unusable, name + ": header block count " + std::to_string(info.HeaderBlockCount) +
                                              " does not lie beyond the last channel block " +
                                              std::to_string(last_channel_block));
  }
  return {};
}

Status CheckDataSectionFits(const ReadOnlyFile& file, const SideInfo& info) {
  const std::uint64_t end =
      DataSectionOffset(info.HeaderBlockCount) + DataSectionBytes(info.AnalogChannelCount, info.TotalSampleCount);
  if (file.size() >= end) return {};
  return MakeError(ErrorKind::TooShort, DisplayPath(file.path()) + ": file of " + std::to_string(file.size()) +
                                            " bytes is shorter than its data section, which ends at byte " +
                                            std::to_string(end));
}

bool SameFile(const std::filesystem::path& a, const std::filesystem::path& b) {
  std::error_code error;
  return std::filesystem::equivalent(a, b, error) && !error;
}

Result<PairMerged> MergeChecked(const PairRequest& request) {
  const std::string master_name = DisplayPath(request.master_path);
  const std::string slave_name = DisplayPath(request.slave_path);
  if (auto checked = CheckSide(request.master_info, master_name); !checked) return checked.error();
  if (auto checked = CheckSide(request.slave_info, slave_name); !checked) return checked.error();

  const float factor = SampleScaleFactorFor(request.master_info.LayoutCode, request.slave_info.LayoutCode);
  const auto master_pretrigger = PretriggerSamplesOf(request.master_info, master_name);
  if (!master_pretrigger) return master_pretrigger.error();
  const auto slave_pretrigger = PretriggerSamplesOf(request.slave_info, slave_name);
  if (!slave_pretrigger) return slave_pretrigger.error();

  auto master = ReadOnlyFile::Open(request.master_path);
  if (!master) return master.error();
  auto slave = ReadOnlyFile::Open(request.slave_path);
  if (!slave) return slave.error();
  if (auto fits = CheckDataSectionFits(*master, request.master_info); !fits) return fits.error();
  if (auto fits = CheckDataSectionFits(*slave, request.slave_info); !fits) return fits.error();
  if (SameFile(request.master_path, request.slave_path)) {
    return MakeError(ErrorKind::Invalid, master_name + ": master and slave are the same file");
  }
  for (const auto& source : {request.master_path, request.slave_path}) {
    if (SameFile(request.output_path, source)) {
      return MakeError(ErrorKind::Invalid, DisplayPath(request.output_path) + ": output would overwrite its source " +
                                               DisplayPath(source));
    }
  }

  auto header = BuildMergedHeader(*master, *slave, request.master_info, request.slave_info, factor);
  if (!header) return header.error();
  const DataMergeInput input{*master,           *slave, request.master_info, request.slave_info,
                             *master_pretrigger, *slave_pretrigger, factor,   request.invert};
  auto data = BuildMergedData(input);
  if (!data) return data.error();

  auto output = StagedOutputFile::Create(request.output_path);
  if (!output) return output.error();
  if (auto written = output->Write(*header); !written) return written.error();
  if (auto written = WriteDataSection(*output, *data); !written) return written.error();
  if (auto committed = output->Commit(); !committed) return committed.error();
  return PairMerged{IsAlignedCase(input), header->size() + data->bytes().size()};
}

}  // namespace

Result<PairMerged> MergePair(const PairRequest& request) {
  try {
    return MergeChecked(request);
  } catch (const std::bad_alloc&) {
    return MakeError(ErrorKind::Invalid, DisplayPath(request.master_path) + ": not enough memory to merge with " +
                                             DisplayPath(request.slave_path));
  }
}

}  // namespace memmerge
