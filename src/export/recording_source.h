#pragma once

#include <cstdint>
#include <filesystem>
#include <span>

#include "base/file_io.h"
#include "base/result.h"
#include "export/recording_scale.h"
#include "memfile/recording_header.h"

namespace memmerge {

/// A recording opened to read its samples, whole or a piece at a time, with its scale.
struct RecordingSource {
  RecordingHeader header;  // as the panel reads it: of a merged file of more than 16 channels, the first 16
  ReadOnlyFile file;
  RecordingScale scale;  // every channel of the data section

  std::int64_t channel_count() const { return static_cast<std::int64_t>(scale.channels.size()); }
  std::int64_t sample_count() const { return header.TotalSampleCount; }
};

/// Opens a recording and checks everything its samples need before any is read: not
/// recognised or unusable, no active channel, no sample, a header block count that
/// places the data section among the header's blocks, a sampling rate that is not
/// positive, a pre-trigger beyond 32 bits, and a data section that runs past the end
/// of the file (TooShort). Every failure names the file.
Result<RecordingSource> OpenRecordingSource(const std::filesystem::path& path);

/// Reads the words of samples first .. first + count - 1 of every channel, in file
/// order, into dest, which holds at least 2 x channels x count bytes.
Status ReadSamples(const RecordingSource& source, std::int64_t first, std::int64_t count, std::span<std::uint8_t> dest);

}  // namespace memmerge
