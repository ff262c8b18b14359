#include "align/reference_signal.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "base/file_io.h"
#include "memfile/data_channels.h"
#include "memfile/data_section.h"
#include "memfile/number_text.h"
#include "memfile/record_values.h"
#include "memfile/shown_values.h"

namespace memmerge {
namespace {

// Rows read at once: a bounded buffer whatever the record's length.
constexpr std::int64_t kRowsPerRead = 1 << 16;

// +1 or -1: the sign of the channel's units per count. A channel whose range or counts
// per division has no number has no physical scale; its decoded values stand as they
// are.
float ScaleSign(const RecordingHeader& header, int channel) {
  const double range = LenientNumberParse(ShownRangeText(header.Channels[static_cast<std::size_t>(channel)].RangeText));
  const double counts = CountsPerDivShown(header);
  const double per_count = counts != 0.0 ? range / counts : 0.0;
  return per_count < 0 ? -1.0f : 1.0f;
}

Status ReadValues(const ReadOnlyFile& file, const RecordingHeader& header, std::int64_t row_width, int channel,
                  std::vector<float>& values) {
  const std::int64_t samples = header.TotalSampleCount;
  const float sign = ScaleSign(header, channel);
  std::vector<StoredWord> rows(static_cast<std::size_t>(std::min(samples, kRowsPerRead) * row_width));
  const std::uint64_t start = DataSectionOffset(header.HeaderBlockCount);
  for (std::int64_t first = 0; first < samples; first += kRowsPerRead) {
    const std::int64_t count = std::min(kRowsPerRead, samples - first);
    const std::span<std::uint8_t> bytes(reinterpret_cast<std::uint8_t*>(rows.data()),
                                        DataSectionBytes(row_width, count));
    if (auto read = file.ReadExact(start + DataSectionBytes(row_width, first), bytes); !read) return read.error();
    WithWordFormat(header.Format, [&]<WordFormat F>() {
      // A word beyond what the format holds still stands for a value: a measurement
      // takes what the file holds, as a picture does.
      for (std::int64_t r = 0; r < count; ++r) {
        values[static_cast<std::size_t>(first + r)] =
            sign * static_cast<float>(WordValue<F>(rows[static_cast<std::size_t>(r * row_width + channel)]));
      }
      return 0;
    });
  }
  return {};
}

}  // namespace

Result<ReferenceSignal> ReadReferenceSignal(const std::filesystem::path& path, int channel) {
  auto header = ReadRecordingHeader(path);
  if (!header) return header.error();
  const std::string name = DisplayPath(path);
  if (auto usable = CheckUsableForData(*header, name); !usable) return usable.error();
  if (channel < 0 || channel >= header->AnalogChannelCount()) {
    return MakeError(ErrorKind::Invalid, Msg(MessageId::ReferenceChannelMissing, name, channel + 1,
                                             static_cast<int>(header->AnalogChannelCount())));
  }
  if (!(header->SamplingRateHz > 0) || !std::isfinite(header->SamplingRateHz)) {
    return MakeError(ErrorKind::Unusable,
                     Msg(MessageId::RateGivesNoTimeAxis, name, NumberText(header->SamplingRateKHz)));
  }
  const auto pretrigger = PretriggerSamplesOf(*header, name);
  if (!pretrigger) return pretrigger.error();
  auto file = ReadOnlyFile::Open(path);
  if (!file) return file.error();
  // A merged recording's rows also hold the channels past the 16 slots.
  const auto channels = DataSectionChannels(*file, *header);
  if (!channels) return channels.error();
  const auto row_width = static_cast<std::int64_t>(channels->size());
  if (auto fits = CheckDataSectionInFile(*file, header->HeaderBlockCount, row_width, header->TotalSampleCount); !fits) {
    return fits.error();
  }

  ReferenceSignal signal;
  signal.name = name;
  signal.rate_hz = static_cast<double>(header->SamplingRateHz);
  signal.pretrigger = *pretrigger;
  try {
    signal.values.resize(static_cast<std::size_t>(header->TotalSampleCount));
  } catch (const std::bad_alloc&) {
    return MakeError(ErrorKind::OutOfMemory,
                     Msg(MessageId::NotEnoughMemoryForData, name,
                         std::to_string(4 * static_cast<std::int64_t>(header->TotalSampleCount))));
  }
  if (auto read = ReadValues(*file, *header, row_width, channel, signal.values); !read) return read.error();
  return signal;
}

}  // namespace memmerge
