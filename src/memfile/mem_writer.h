#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"

namespace memmerge {

/// One channel slot's block. Slots that a RecordingSpec does not list are written as
/// analog channel blocks switched off ("HC", "OFF").
struct ChannelSpec {
  int slot = 0;                 // 0..15, written as block slot + 1
  std::string number;           // bytes 13-14; empty: the digits of slot + 1 and a blank
  std::string range = "500mV";  // bytes 49-58, padded with blanks
  bool off = false;             // bytes 25-27 "OFF"
  std::string kind = "HC";      // bytes 1-2
};

/// Everything a generated recording holds, as the recorder would write it: header
/// fields as texts, channel blocks, further information blocks and the data section.
/// Defaults describe a valid 8835 recording of 2 channels.
struct RecordingSpec {
  std::string signature = "HWMEM";        // F0
  std::string model = "8835";             // F2, NUL-terminated unless 12 characters long
  std::string header_block_count = "18";  // F1
  std::string start_date = "12-10-06";    // F7
  std::string start_time = "10:00:00";    // F8
  std::string record_length_div = "25";   // F5
  std::string total_samples;              // F6; empty: the number of samples
  std::string samples_per_div = "100";    // F10
  std::string time_per_div = "1ms";       // F11
  std::string counts_per_div = "1600";    // F14
  std::string pretrigger_percent = "10";  // bytes 229-233
  std::vector<ChannelSpec> channels = {{.slot = 0}, {.slot = 1}};

  std::int64_t samples = 0;
  /// Value of channel c (0-based among active channels) at sample k, encoded in the
  /// model's word format. Unset: every value 0.
  std::function<int(std::int64_t k, int c)> value;
  /// Data section bytes as they stand, instead of samples and value.
  std::optional<std::vector<std::uint8_t>> raw_data;
};

/// Number of active analog channels a RecordingSpec writes.
int ActiveChannelCount(const RecordingSpec& spec);

/// The header area (header_block_count blocks, at least 17) of the recording.
std::vector<std::uint8_t> BuildHeaderArea(const RecordingSpec& spec);

/// The whole file in memory. A value that the model's word format cannot hold is an
/// Invalid error.
Result<std::vector<std::uint8_t>> BuildRecording(const RecordingSpec& spec);

/// Writes the whole file.
Status WriteRecording(const std::filesystem::path& path, const RecordingSpec& spec);

}  // namespace memmerge
