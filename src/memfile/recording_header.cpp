/*
 * Turns the raw bytes of block 0 and the 16 channel blocks into a RecordingHeader.
 * ParseRecordingHeader identifies the recorder, reads the numeric fields, the channel list and the
 * time-per-division text, then derives sampling rate and record time from the shown values. It
 * fails with an Unusable error naming the file at the first value that cannot be had.
 * ReadRecordingHeader supplies the bytes from disk; ReadsAsRecording runs identification alone.
 */
#include "memfile/recording_header.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/file_io.h"
#include "base/platform/platform.h"
#include "memfile/header_block.h"
#include "memfile/number_text.h"
#include "memfile/rounding.h"
#include "memfile/shown_values.h"

namespace memmerge {
namespace {

// The unit of a time per division as a factor to samples per second, single precision.
float TimeUnitFactor(std::string_view text) {
  // The first unit found wins; a text with none of these, such as one in seconds, gives factor 1.
  if (text.find("ms") != std::string_view::npos) return 1000.0f;
  if (text.find("us") != std::string_view::npos) return 1000000.0f;
  if (text.find("min") != std::string_view::npos) return 1.0f / 60.0f;
  return 1.0f;
}

}  // namespace

Result<RecordingHeader> ParseRecordingHeader(std::span<const std::uint8_t> header_blocks, const std::string& name) {
  // Copying into a zero-filled buffer of the full header area makes short input read as NUL bytes
  // and keeps every later field and channel read within the buffer.
  std::vector<std::uint8_t> blocks(kHeaderAreaBlocks * kBlockSize, 0);
  std::copy_n(header_blocks.begin(), std::min(header_blocks.size(), blocks.size()), blocks.begin());
  const std::span<const std::uint8_t> block0(blocks.data(), kBlockSize);

  auto identity = IdentifyHeader(block0, name);
  if (!identity) return identity.error();
  const auto unusable = [&](Message reason) {
    return MakeError(ErrorKind::Unusable, Msg(MessageId::UnusableRecording, name, std::move(reason)));
  };
  // A field whose number cannot be held makes every later value meaningless.
  const auto field = [&](int k, double& value) {
    value = LenientNumberParse(HeaderField(block0, k));
    return std::isfinite(value);
  };
  const auto field_error = [&](int k) {
    return unusable(Msg(MessageId::FieldNotANumber, k, QuotedField(HeaderField(block0, k))));
  };

  RecordingHeader header;
  header.Model = identity->Model;
  header.Format = identity->Format;
  header.HeaderBlockCount = identity->HeaderBlockCount;
  header.StartDateTime = identity->StartDateTime;

  // MR8880 always samples 100 times a division; its F10 is not read.
  if (header.Format == WordFormat::Offset8192) {
    header.SamplesPerDiv = 100;
  } else if (!field(10, header.SamplesPerDiv)) {
    return field_error(10);
  }
  if (!field(14, header.CountsPerDiv)) return field_error(14);
  if (!field(5, header.RecordLengthDiv)) return field_error(5);
  if (!field(6, header.TotalSamples)) return field_error(6);
  const auto exact_count = RoundHalfEvenTo<std::int32_t>(header.TotalSamples);
  // The float check matters because TotalSamplesShown converts to single precision, where a finite
  // double above the float range would show as infinity. The int32 check bounds the exact count
  // that sizes the data section.
  if (!std::isfinite(static_cast<float>(header.TotalSamples)) || !exact_count) {
    return unusable(Msg(MessageId::TotalSamplesTooLarge, QuotedField(HeaderField(block0, 6))));
  }
  header.TotalSampleCount = *exact_count;
  header.TimePerDivText = std::string(HeaderField(block0, 11));

  const ChannelScan scan = ScanChannelBlocks(std::span<const std::uint8_t>(blocks).subspan(kBlockSize));
  for (int row = 0; row < scan.AnalogChannelCount; ++row) {
    const int block = scan.AnalogChannelBlock[row];
    // AnalogChannelBlock maps a row to its block; the channel number and range text are indexed by
    // block, not by row.
    header.Channels.push_back({scan.AnalogChannelBlock[row], scan.ChannelNumber[block], scan.RangeText[block]});
  }

  const float unit_factor = TimeUnitFactor(header.TimePerDivText);
  // Only the first three characters carry the number: "1000ms" reads as 100.
  const double tdiv_number = LenientNumberParse(std::string_view(header.TimePerDivText).substr(0, 3));
  if (tdiv_number == 0.0) {
    return unusable(Msg(MessageId::TimePerDivWithoutNumber, QuotedField(header.TimePerDivText)));
  }
  const double samples_per_div = SamplesPerDivShown(header);
  // The rate is rounded to tenths of a hertz, then divided by 10000 to give kHz. Example: 100
  // samples per division at "1ms" gives 100 x 1 x 1000 = 100000 Hz, 1000000 tenths, 100 kHz.
  const double rate_10ths =
      std::floor(samples_per_div * (1.0 / tdiv_number) * static_cast<double>(unit_factor) * 10.0 + 0.5);
  header.SamplingRateKHz = rate_10ths / 10000.0;
  header.SamplingRateHz = static_cast<float>(samples_per_div * (1.0 / tdiv_number) * static_cast<double>(unit_factor));
  if (!std::isfinite(rate_10ths) || !std::isfinite(header.SamplingRateHz)) {
    return unusable(Msg(MessageId::SamplingRateOutOfRange, NumberText(header.SamplesPerDiv),
                        ShownTimePerDiv(header.TimePerDivText)));
  }

  header.PretriggerPercent = LenientNumberParse(PretriggerField(block0));
  if (!std::isfinite(header.PretriggerPercent)) {
    return unusable(Msg(MessageId::PretriggerNotANumber, QuotedField(PretriggerField(block0))));
  }

  const double rate_khz = SamplingRateKHzShown(header);
  if (rate_khz == 0.0) return unusable(Msg(MessageId::RateGivesNoRecordTime, NumberText(header.SamplingRateKHz)));
  // Example: 1001 samples at 100 kHz give (1001 - 1) / 100 = 10 ms.
  header.RecordTimeMs = (TotalSamplesShown(header) - 1.0) / rate_khz;
  return header;
}

Result<RecordingHeader> ReadRecordingHeader(const std::filesystem::path& path) {
  auto file = ReadOnlyFile::Open(path);
  if (!file) return file.error();
  std::vector<std::uint8_t> blocks(kHeaderAreaBlocks * kBlockSize);
  if (auto read = file->ReadPadded(0, blocks); !read) return read.error();
  const std::string name = DisplayPath(path);
  // The header-area check sees only the bytes the file really has, while the parse gets the padded
  // buffer.
  const auto present = std::span<const std::uint8_t>(blocks).first(
      static_cast<std::size_t>(std::min<std::uint64_t>(file->size(), blocks.size())));
  if (auto whole = CheckHeaderAreaInFile(present, file->size(), name); !whole) return whole.error();
  return ParseRecordingHeader(blocks, name);
}

bool ReadsAsRecording(const std::filesystem::path& path) {
  // Only a regular file is opened: opening a Windows pipe would connect to its server.
  const auto place = platform::InspectOutputPlace(path);
  if (!place || place->kind != platform::PlaceKind::Regular) return false;
  auto file = ReadOnlyFile::Open(path);
  if (!file) return false;
  std::vector<std::uint8_t> first_bytes(kIdentityBytes);
  if (!file->ReadExact(0, first_bytes)) return false;
  // Only identification runs here, not ParseRecordingHeader, so a recognised file whose values
  // cannot be had still counts; a file shorter than the identity bytes fails ReadExact and does
  // not.
  return static_cast<bool>(IdentifyHeader(first_bytes, DisplayPath(path)));
}

std::string ShownTimePerDiv(std::string_view text) {
  // Without a NUL the whole text is kept; blanks before the first NUL are trimmed, so "1ms " plus
  // NULs shows as "1ms".
  text = text.substr(0, text.find('\0'));
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return std::string(text);
}

std::string ShownRangeText(std::string_view text) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) text.remove_suffix(1);
  return std::string(text);
}

}  // namespace memmerge
