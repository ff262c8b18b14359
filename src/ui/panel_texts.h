#pragma once

#include <array>
#include <string>

#include "memfile/channel_block.h"
#include "memfile/recording_header.h"

namespace memmerge::ui {

/// What a side's information and channel panels show of a recording, each value as the
/// text its label shows.
struct PanelTexts {
  std::string Model;              // "測定器形式"
  std::string StartDateText;      // "測定年月日": "yy/mm/dd(aaa)"
  std::string StartTimeText;      // "測定開始時間": "hh:mm:ss"
  std::string TimePerDiv;         // "時間軸(/DIV)": F11 up to its first NUL, trailing blanks removed
  std::string RecordLengthDiv;    // "記録長  DIV"
  std::string SamplesPerDiv;      // "ﾃﾞｰﾀ数 (/DIV)" 時間
  std::string CountsPerDiv;       // "ﾃﾞｰﾀ数 (/DIV)" 電圧
  std::string TotalSamples;       // "全ｻﾝﾌﾟﾙ数", single precision: 12345678 shows 1.234568E+07
  std::string SamplingRateKHz;    // "ｻﾝﾌﾟﾘﾝｸﾞ周期" in kHz
  std::string PretriggerPercent;  // "ﾌﾟﾘﾄﾘｶﾞ" in %
  std::string RecordTimeMs;       // "記録時間" in ms
  /// Row r shows the r-th active channel: "ch" and its number, and its range as stored
  /// without trailing blanks; rows without a channel show "ch--" and "--".
  std::array<std::string, kChannelSlots> ChannelLabel;
  std::array<std::string, kChannelSlots> RangeText;
  int channel_rows = 0;  // rows that hold a channel; the rest are shown disabled
};

/// The panel's texts of a recording: numbers as number texts (15 significant digits,
/// the total samples 7), the start as a Japanese short date and a time of day.
PanelTexts PanelTextsOf(const RecordingHeader& header);

}  // namespace memmerge::ui
