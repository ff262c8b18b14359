// The recording information panel: what selecting a file into a side shows.
#include "catalogue/mem_listing.h"
#include "memfile/side_info.h"
#include "ui/form01.h"

namespace memmerge::ui {

void Form01::InFileName_Change(int s) {
  const std::string name = InFileName(s).caption();
  SideRead read;
  if (name.empty()) {
    // An empty name is how a directory change clears the side.
    read.outcome = SideReadOutcome::CannotOpen;
    read.message = std::string(s == 0 ? "master" : "slave") + ": no file selected";
  } else {
    read = ReadSideInfo(PathInDirectory(side_directory(s), name));
  }
  Side& side = sides_[s];
  side.outcome = read.outcome;
  side.message = std::move(read.message);

  switch (read.outcome) {
    case SideReadOutcome::Read:
      ShowSideInfo(s, read.info);
      break;
    case SideReadOutcome::NotRecognised:
      // Taken before the recognition test, so it follows every file that opens.
      if (read.HeaderBlockCount) side.info.HeaderBlockCount = *read.HeaderBlockCount;
      break;
    case SideReadOutcome::Unusable:
      // The record was computed whole before anything was shown: the side stays as it
      // was, so the merge never sees half of one file and half of another.
      break;
    case SideReadOutcome::CannotOpen:
      ClearSide(s);
      return;  // Command4 is not touched
  }
  EnableStartAfterSelection(s);
}

void Form01::ShowSideInfo(int s, const SideInfo& info) {
  sides_[s].info = info;
  // In the order the values are computed, each shown as soon as it is known.
  Label28(s).SetCaption(info.Model);
  T_Div(s).SetCaption(info.SamplesPerDiv);
  V_Div(s).SetCaption(info.CountsPerDiv);
  Label15(4 * s).SetCaption(info.StartDateText);
  Label15(4 * s + 1).SetCaption(info.StartTimeText);
  Label15(4 * s + 3).SetCaption(info.RecordLengthDiv);
  Label15(4 * s + 2).SetCaption(ShownTimePerDiv(info.TimePerDivText));
  for (int row = 0; row < kChannelRows; ++row) {
    const int index = kChannelRows * s + row;
    Label12(index).SetCaption(info.ChannelLabel[row]);
    Label14(index).SetCaption(ShownRangeText(info.RangeText[row]));
    Label14(index).SetEnabled(row < info.AnalogChannelCount);
  }
  LabASn(s).SetCaption(info.TotalSamples);
  Label21(s).SetCaption(info.SamplingRateKHz);
  Label26(2 * s).SetCaption(info.PretriggerPercent);
  Label26(2 * s + 1).SetCaption(info.RecordTimeMs);
}

void Form01::ClearSide(int s) {
  // The texts go, the numbers and channel labels stay. The exact sample count and the
  // range texts by block go with the texts they stand for.
  SideInfo& info = sides_[s].info;
  for (std::string* text : {&info.StartDateText, &info.StartTimeText, &info.TimePerDivText, &info.RecordLengthDiv,
                            &info.SamplesPerDiv, &info.CountsPerDiv, &info.TotalSamples, &info.Model,
                            &info.SamplingRateKHz, &info.PretriggerPercent, &info.RecordTimeMs}) {
    text->clear();
  }
  info.TotalSampleCount = 0;
  for (std::string& range : info.RangeText) range.clear();
  for (std::string& range : info.RangeTextByBlock) range.clear();

  for (int k = 0; k < 4; ++k) Label15(4 * s + k).SetCaption({});
  T_Div(s).SetCaption({});
  V_Div(s).SetCaption({});
  LabASn(s).SetCaption({});
  Label28(s).SetCaption({});
  Label21(s).SetCaption({});
  Label26(2 * s).SetCaption({});
  Label26(2 * s + 1).SetCaption({});
  for (int row = 0; row < kChannelRows; ++row) Label14(kChannelRows * s + row).SetCaption({});
}

void Form01::EnableStartAfterSelection(int s) {
  // A run keeps the button disabled through the selections of its pairs.
  if (merge_running_) return;
  if (InFileName(s).caption().empty() || Text1().text().empty()) return;
  Command4().SetEnabled(true);
}

}  // namespace memmerge::ui
