#pragma once

#include <array>
#include <string>

#include "memfile/channel_block.h"
#include "memfile/recording_header.h"
#include "ui/panel_fields.h"

namespace memmerge::ui {

/// What a side's information and channel panels show of a recording, each value as the
/// text its label shows.
struct PanelTexts {
  // One member per field of panel_fields.def, by the field's name: Model, TotalSamples, ...
#define PANEL_FIELD(Name, ...) std::string Name;
#include "ui/panel_fields.def"
  /// Row r shows the r-th active channel: "ch" and its number, and its range as stored
  /// without trailing blanks; rows without a channel show "ch--" and "--".
  std::array<std::string, kChannelSlots> ChannelLabel;
  std::array<std::string, kChannelSlots> RangeText;
  int channel_rows = 0;  // rows that hold a channel; the rest are shown disabled

  /// The text of a field.
  const std::string& Text(PanelField field) const;
};

/// The panel's texts of a recording: numbers as number texts (15 significant digits,
/// the total samples 7), the start as a Japanese short date and a time of day.
PanelTexts PanelTextsOf(const RecordingHeader& header);

}  // namespace memmerge::ui
