#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "memfile/channel_block.h"
#include "memfile/date_time.h"
#include "memfile/word_format.h"

namespace memmerge {

/// One active analog channel among the 16 channel slots (blocks 1 to 16).
struct AnalogChannel {
  std::int16_t Block = 0;  // 1..16
  double Number = 0;       // bytes 13-14, lenient parse
  std::string RangeText;   // bytes 49-58 exactly as stored: a number and its unit
};

/// What a recording's header block and channel blocks say, as typed values: the file's
/// own numbers, and what follows from them as the recorder's panel computes it. Texts
/// for a panel are formatted from it; nothing here is a panel text.
struct RecordingHeader {
  std::string Model;  // F2 up to its NUL: "8807", "8835", "8841", "MR8880"
  WordFormat Format = WordFormat::Signed16;
  std::int16_t HeaderBlockCount = 0;    // F1: blocks in front of the data section
  TimeStamp StartDateTime = 0;          // F7 + F8
  double RecordLengthDiv = 0;           // F5, divisions
  double TotalSamples = 0;              // F6 as written, samples per channel
  std::int32_t TotalSampleCount = 0;    // F6 rounded: the samples of the data section
  double SamplesPerDiv = 0;             // F10; 100 for MR8880, whatever F10 holds
  double CountsPerDiv = 0;              // F14, sample counts per voltage division
  std::string TimePerDivText;           // F11, all 12 bytes as stored: "1ms" + NULs
  double PretriggerPercent = 0;         // bytes 229-233
  std::vector<AnalogChannel> Channels;  // the active ones, in ascending block order

  // Derived from the time per division as the panel does it.
  float SamplingRateHz = 0;    // samples per second, single precision
  double SamplingRateKHz = 0;  // rounded to 0.0001 kHz
  double RecordTimeMs = 0;     // (total samples - 1) / rate in kHz

  std::int16_t LayoutCode() const { return LayoutCodeOf(Format); }
  std::int16_t AnalogChannelCount() const { return static_cast<std::int16_t>(Channels.size()); }
};

/// The header blocks read: block 0 and the 16 channel slots.
inline constexpr std::size_t kHeaderAreaBlocks = 1 + kChannelSlots;

/// Reads block 0 and the channel blocks of a file (never its data section) and computes
/// every value. Fails, naming the file: CannotOpen or ReadFailed; NotRecognised (not a
/// recording of a supported recorder, or too short to tell); TooShort (the file ends
/// inside its header area, CheckHeaderAreaInFile); Unusable (recognised, but a value
/// cannot be had: a field with no number that can be held, a time per division without
/// a number, a rate that gives no record time).
Result<RecordingHeader> ReadRecordingHeader(const std::filesystem::path& path);

/// The same on the bytes of blocks 0 to 16 (short input reads as NUL); name is the
/// file's name in messages.
Result<RecordingHeader> ParseRecordingHeader(std::span<const std::uint8_t> header_blocks, const std::string& name);

/// Whether path is a regular file that reads as a recording of a supported recorder, by
/// the recognition of the catalogue (a recording whose values cannot be had is one too):
/// a file that an export or a picture must never replace. False for anything that
/// cannot be opened or read.
bool ReadsAsRecording(const std::filesystem::path& path);

/// The time per division as a panel shows it: up to its first NUL, trailing blanks
/// removed.
std::string ShownTimePerDiv(std::string_view time_per_div_text);

/// A range text as a panel shows it: trailing blanks and NULs removed.
std::string ShownRangeText(std::string_view range_text);

}  // namespace memmerge
