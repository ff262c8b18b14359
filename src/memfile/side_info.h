#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "memfile/channel_block.h"
#include "memfile/date_time.h"

namespace memmerge {

/// The recording information of one side: what the panel shows of the file selected
/// into it, as the texts the panel shows, and the numbers the merge needs. Several
/// values live only as number texts; the merge parses those texts back.
struct SideInfo {
  std::int16_t LayoutCode = 0;          // 80 for MR8880, 41 otherwise
  std::int16_t HeaderBlockCount = 0;    // F1: blocks before the data section
  std::int16_t AnalogChannelCount = 0;  // active analog channel blocks, 0..16
  std::array<std::int16_t, kChannelSlots> AnalogChannelBlock{};  // their block numbers, ascending
  float SamplingRateHz = 0;             // samples per second, single precision

  std::string Model;              // F2 up to its NUL; "----" before the first file
  std::string SamplesPerDiv;      // "100" for MR8880, else number text of F10
  std::string CountsPerDiv;       // number text of F14
  TimeStamp StartDateTime = 0;    // F7 + F8
  std::string StartDateText;      // "yy/mm/dd(aaa)"
  std::string StartTimeText;      // "hh:mm:ss"
  std::string TimePerDivText;     // F11, all 12 bytes as stored
  std::string RecordLengthDiv;    // number text of F5
  std::string TotalSamples;       // number text of F6 in single precision
  std::int32_t TotalSampleCount = 0;  // F6 exactly: the merge sizes data sections by it
  std::string SamplingRateKHz;    // rate in kHz rounded to 0.0001
  std::string PretriggerPercent;  // number text of bytes 229-233
  std::string RecordTimeMs;       // (total samples - 1) / rate in kHz

  /// Channel rows as the panel shows them: row r is the r-th active channel.
  std::array<std::string, kChannelSlots> ChannelLabel;  // "ch" + number, "ch--" without a channel
  std::array<std::string, kChannelSlots> RangeText;     // bytes 49-58, "--" without a channel
  /// Range text (bytes 49-58) of every active channel by its block number 1..16.
  std::array<std::string, kChannelSlots + 1> RangeTextByBlock;
};

/// How reading a side's file ended.
enum class SideReadOutcome {
  Read,           // recognised and every value computed
  CannotOpen,     // no name, no such file, a directory, no permission
  NotRecognised,  // opened, but not a recording of a supported recorder
  Unusable,       // recognised, but a value cannot be computed
};

struct SideRead {
  SideReadOutcome outcome = SideReadOutcome::CannotOpen;
  /// F1 of a file that could be opened, when it fits 16 bits (also unrecognised files).
  std::optional<std::int16_t> HeaderBlockCount;
  /// Complete only when outcome is Read.
  SideInfo info;
  /// Names the file and the reason when outcome is not Read.
  std::string message;
};

/// Reads the header and channel blocks of a file (never its data section) and computes
/// the whole record first, so that a caller shows it only when it is complete.
SideRead ReadSideInfo(const std::filesystem::path& path);

/// The same computation on the bytes of blocks 0 to 16 (short input reads as NUL);
/// name is used in messages.
SideRead ComputeSideInfo(std::span<const std::uint8_t> header_blocks, const std::string& name);

/// The time per division as shown: up to its first NUL, trailing blanks removed.
std::string ShownTimePerDiv(std::string_view time_per_div_text);

/// A range text as shown: trailing blanks and NULs removed.
std::string ShownRangeText(std::string_view range_text);

}  // namespace memmerge
