/*
 * Computes the same values as ParseRecordingHeader but keeps them as number texts in a SideInfo,
 * and reports failure as a SideRead outcome with an English message. Each numeric field is parsed
 * leniently, required to be finite and stored as NumberText. Later steps parse those texts back
 * with StrictNumberParse, so the rate and record time follow from what each text holds.
 * ReadSideInfo reads the padded header area from disk and hands it to ComputeSideInfo.
 */
#include "memfile/side_info.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "memfile/file_io.h"
#include "memfile/header_block.h"
#include "memfile/number_text.h"
#include "memfile/rounding.h"

namespace memmerge {
namespace {

constexpr std::size_t kInfoBlocks = 1 + kChannelSlots;

// Carries the header block count, when identification found one, even on failure.
SideRead Failed(SideReadOutcome outcome, std::optional<std::int16_t> header_block_count, std::string message) {
  SideRead read;
  read.outcome = outcome;
  read.HeaderBlockCount = header_block_count;
  read.message = std::move(message);
  return read;
}

// The unit of a time per division as a factor to samples per second, single precision.
float TimeUnitFactor(std::string_view text) {
  if (text.find("ms") != std::string_view::npos) return 1000.0f;
  if (text.find("us") != std::string_view::npos) return 1000000.0f;
  if (text.find("min") != std::string_view::npos) return 1.0f / 60.0f;
  return 1.0f;
}

}  // namespace

SideRead ComputeSideInfo(std::span<const std::uint8_t> header_blocks, const std::string& name) {
  std::vector<std::uint8_t> blocks(kInfoBlocks * kBlockSize, 0);
  // Zero-filling the full header area lets short input read as NUL bytes.
  std::copy_n(header_blocks.begin(), std::min(header_blocks.size(), blocks.size()), blocks.begin());
  const std::span<const std::uint8_t> block0(blocks.data(), kBlockSize);

  const HeaderIdentity identity = IdentifyHeader(block0);
  if (!identity.recognised) {
    return Failed(SideReadOutcome::NotRecognised, identity.HeaderBlockCount,
                  name + ": not a recognised recording: " + identity.reason);
  }
  const auto unusable = [&](const std::string& reason) {
    return Failed(SideReadOutcome::Unusable, identity.HeaderBlockCount, name + ": unusable recording: " + reason);
  };
  // A field whose number cannot be held makes every later value meaningless.
  const auto finite_field = [&](int k, double& value) {
    value = LenientNumberParse(HeaderField(block0, k));
    return std::isfinite(value);
  };
  const auto field_error = [&](int k) {
    return unusable("field F" + std::to_string(k) + " \"" + QuotedField(HeaderField(block0, k)) +
                    "\" is not a number that can be held");
  };

  SideRead read;
  read.outcome = SideReadOutcome::Read;
  read.HeaderBlockCount = identity.HeaderBlockCount;
  SideInfo& info = read.info;
  info.HeaderBlockCount = *identity.HeaderBlockCount;
  info.Model = identity.Model;
  info.LayoutCode = identity.LayoutCode;

  double f10 = 0, f14 = 0, f5 = 0, f6 = 0;
  // Layout 80 fixes 100 samples per division and does not read F10.
  if (info.LayoutCode == 80) {
    info.SamplesPerDiv = "100";
  } else {
    if (!finite_field(10, f10)) return field_error(10);
    info.SamplesPerDiv = NumberText(f10);
  }
  if (!finite_field(14, f14)) return field_error(14);
  info.CountsPerDiv = NumberText(f14);

  info.StartDateTime = identity.StartDateTime;
  info.StartDateText = FormatShortDateJapanese(info.StartDateTime);
  info.StartTimeText = FormatTimeOfDay(info.StartDateTime);

  if (!finite_field(5, f5)) return field_error(5);
  info.RecordLengthDiv = NumberText(f5);
  if (!finite_field(6, f6)) return field_error(6);
  // Kept in single precision because TotalSamples is formatted from this float; a finite double
  // beyond the float range becomes infinity and fails below.
  const float total_samples = static_cast<float>(f6);
  const auto exact_count = RoundHalfEvenTo<std::int32_t>(f6);
  if (!std::isfinite(total_samples) || !exact_count) {
    return unusable("total samples \"" + QuotedField(HeaderField(block0, 6)) + "\" is not a count that fits 32 bits");
  }
  info.TotalSampleCount = *exact_count;
  info.TimePerDivText = std::string(HeaderField(block0, 11));

  const ChannelScan scan = ScanChannelBlocks(std::span<const std::uint8_t>(blocks).subspan(kBlockSize));
  info.AnalogChannelCount = scan.AnalogChannelCount;
  info.AnalogChannelBlock = scan.AnalogChannelBlock;
  // Every one of the 16 rows gets a label and a range: the active channels first, in block order,
  // and the remaining rows "ch--" and "--".
  for (int row = 0; row < kChannelSlots; ++row) {
    if (row < scan.AnalogChannelCount) {
      const int block = scan.AnalogChannelBlock[row];
      info.ChannelLabel[row] = "ch" + NumberText(scan.ChannelNumber[block]);
      info.RangeText[row] = scan.RangeText[block];
    } else {
      info.ChannelLabel[row] = "ch--";
      info.RangeText[row] = "--";
    }
  }
  info.RangeTextByBlock = scan.RangeText;

  const float unit_factor = TimeUnitFactor(info.TimePerDivText);
  // Only the first three characters are parsed, so a longer number such as 1000 is read as 100.
  const double tdiv_number = LenientNumberParse(std::string_view(info.TimePerDivText).substr(0, 3));
  if (tdiv_number == 0.0) {
    return unusable("time per division \"" + QuotedField(info.TimePerDivText) + "\" has no number");
  }
  info.TotalSamples = NumberText(total_samples);

  // Parsing the text back makes the rate use the value as shown; for layout 80 this is the fixed
  // "100".
  const auto samples_per_div = StrictNumberParse(info.SamplesPerDiv);
  if (!samples_per_div) return unusable("samples per division \"" + info.SamplesPerDiv + "\" is not a number");
  const double rate_10ths =
      std::floor(*samples_per_div * (1.0 / tdiv_number) * static_cast<double>(unit_factor) * 10.0 + 0.5);
  info.SamplingRateKHz = NumberText(rate_10ths / 10000.0);
  info.SamplingRateHz =
      static_cast<float>(*samples_per_div * (1.0 / tdiv_number) * static_cast<double>(unit_factor));
  if (!std::isfinite(rate_10ths) || !std::isfinite(info.SamplingRateHz)) {
    return unusable("sampling rate of " + info.SamplesPerDiv + " samples per \"" +
                    ShownTimePerDiv(info.TimePerDivText) + "\" is out of range");
  }

  const double pretrigger = LenientNumberParse(PretriggerField(block0));
  if (!std::isfinite(pretrigger)) {
    return unusable("pre-trigger \"" + QuotedField(PretriggerField(block0)) + "\" is not a number that can be held");
  }
  info.PretriggerPercent = NumberText(pretrigger);

  // The record time uses the seven-digit total and the kHz text, both parsed back: 1001 samples at
  // 100 kHz give 10 ms.
  const auto total = StrictNumberParse(info.TotalSamples);
  const auto rate_khz = StrictNumberParse(info.SamplingRateKHz);
  // A rate below 0.05 Hz rounds to zero tenths, so its kHz text reads as zero; such a rate gives
  // no record time and makes the recording unusable.
  if (!total || !rate_khz || *rate_khz == 0.0) {
    return unusable("sampling rate " + info.SamplingRateKHz + " kHz gives no record time");
  }
  info.RecordTimeMs = NumberText((*total - 1.0) / *rate_khz);
  return read;
}

SideRead ReadSideInfo(const std::filesystem::path& path) {
  auto file = ReadOnlyFile::Open(path);
  // Open and read failures both report CannotOpen, without a header block count.
  if (!file) return Failed(SideReadOutcome::CannotOpen, std::nullopt, EnglishText(file.error()));
  std::vector<std::uint8_t> blocks(kInfoBlocks * kBlockSize);
  if (auto read = file->ReadPadded(0, blocks); !read) {
    return Failed(SideReadOutcome::CannotOpen, std::nullopt, EnglishText(read.error()));
  }
  return ComputeSideInfo(blocks, DisplayPath(path));
}

std::string ShownTimePerDiv(std::string_view text) {
  // The text is cut at the first NUL and its trailing blanks are trimmed, so "1ms " followed by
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
