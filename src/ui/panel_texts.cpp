#include "ui/panel_texts.h"

#include "memfile/date_time.h"
#include "memfile/number_text.h"

namespace memmerge::ui {

PanelTexts PanelTextsOf(const RecordingHeader& header) {
  PanelTexts texts;
  texts.Model = header.Model;
  texts.StartDateText = FormatShortDateJapanese(header.StartDateTime);
  texts.StartTimeText = FormatTimeOfDay(header.StartDateTime);
  texts.TimePerDiv = ShownTimePerDiv(header.TimePerDivText);
  texts.RecordLengthDiv = NumberText(header.RecordLengthDiv);
  texts.SamplesPerDiv = NumberText(header.SamplesPerDiv);
  texts.CountsPerDiv = NumberText(header.CountsPerDiv);
  texts.TotalSamples = NumberText(static_cast<float>(header.TotalSamples));
  texts.SamplingRateKHz = NumberText(header.SamplingRateKHz);
  texts.PretriggerPercent = NumberText(header.PretriggerPercent);
  texts.RecordTimeMs = NumberText(header.RecordTimeMs);
  texts.channel_rows = header.AnalogChannelCount();
  for (int row = 0; row < kChannelSlots; ++row) {
    if (row < texts.channel_rows) {
      const AnalogChannel& channel = header.Channels[static_cast<std::size_t>(row)];
      texts.ChannelLabel[row] = "ch" + NumberText(channel.Number);
      texts.RangeText[row] = ShownRangeText(channel.RangeText);
    } else {
      texts.ChannelLabel[row] = "ch--";
      texts.RangeText[row] = "--";
    }
  }
  return texts;
}

}  // namespace memmerge::ui
