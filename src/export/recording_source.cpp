/*
 * Opens a recording for reading its samples. OpenRecordingSource checks the header, opens the
 * file, finds the data-section channels, builds their scale and checks that the section fits the
 * file. Only then does it return, so ReadSamples can read any range of samples without further
 * checks. ReadSamples locates the bytes with DataSectionOffset and DataSectionBytes, using the
 * scale's channel count.
 */
#include "export/recording_source.h"

#include <utility>

#include "memfile/data_channels.h"
#include "memfile/data_section.h"

namespace memmerge {

Result<RecordingSource> OpenRecordingSource(const std::filesystem::path& path) {
  auto header = ReadRecordingHeader(path);
  if (!header) return header.error();
  const std::string name = DisplayPath(path);
  if (header->AnalogChannelCount() < 1) {
    return MakeError(ErrorKind::Unusable, Msg(MessageId::NoActiveChannel, name));
  }
  if (header->TotalSampleCount < 1) return MakeError(ErrorKind::Unusable, Msg(MessageId::WaveformNoSamples, name));
  // Placement needs only the header; the fit in the file waits for the channel count that the data
  // section gives.
  if (auto placed = CheckDataSectionPlace(*header, name); !placed) return placed.error();
  auto file = ReadOnlyFile::Open(path);
  if (!file) return file.error();
  const auto channels = DataSectionChannels(*file, *header);
  if (!channels) return channels.error();
  auto scale = ScaleOf(*header, *channels, name);
  if (!scale) return scale.error();
  // This count, not the header's, sizes the fit check and every later read.
  const auto channel_count = static_cast<std::int64_t>(channels->size());
  if (auto fits = CheckDataSectionInFile(*file, header->HeaderBlockCount, channel_count, header->TotalSampleCount);
      !fits) {
    return fits.error();
  }
  return RecordingSource{std::move(*header), std::move(*file), std::move(*scale)};
}

Status ReadSamples(const RecordingSource& source, std::int64_t first, std::int64_t count,
                   std::span<std::uint8_t> dest) {
  const std::uint64_t offset =
      DataSectionOffset(source.header.HeaderBlockCount) + DataSectionBytes(source.channel_count(), first);
  // Only the bytes of count samples are read, into the front of dest.
  return source.file.ReadExact(offset, dest.first(DataSectionBytes(source.channel_count(), count)));
}

}  // namespace memmerge
