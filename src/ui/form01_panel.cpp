// The recording information panel: what selecting a file into a side shows.
#include "base/platform/platform.h"
#include "memfile/recording_header.h"
#include "ui/form01.h"
#include "ui/panel_texts.h"

namespace memmerge::ui {

void Form01::InFileName_Change(int s) {
  const std::string name = InFileName(s).caption();
  // An empty name is how a directory change clears the side.
  auto read = name.empty() ? Result<RecordingHeader>(NoFileSelected(s))
                           : ReadRecordingHeader(platform::PathInDirectory(side_directory(s), name));
  Side& side = sides_[s];
  if (read) {
    side.read_error.reset();
    ShowRecording(s, *read);
    EnableStartAfterSelection(s);
    return;
  }
  side.read_error = read.error();
  switch (read.error().kind) {
    case ErrorKind::NotRecognised:
      // Another kind of file: the panel keeps what it showed.
      break;
    case ErrorKind::Unusable:
      // The panel would otherwise show the previous file's values under this file's
      // name: the side is cleared, and the user learns why.
      ClearSide(s);
      ShowSelectionProblem(read.error());
      break;
    default:
      ClearSide(s);
      return;  // Command4 is not touched
  }
  EnableStartAfterSelection(s);
}

Error Form01::NoFileSelected(int s) {
  return MakeError(ErrorKind::CannotOpen,
                   Msg(MessageId::NoFileSelected, Msg(s == 0 ? MessageId::MasterSide : MessageId::SlaveSide)));
}

void Form01::ShowRecording(int s, const RecordingHeader& header) {
  sides_[s].shown = header;
  const PanelTexts texts = PanelTextsOf(header);
  for (const PanelFieldRow& field : kPanelFields) {
    Element<Label>({field.control, field.Index(s)}).SetCaption(texts.Text(field.field));
  }
  for (int row = 0; row < kChannelRows; ++row) {
    const int index = kChannelRows * s + row;
    Label12(index).SetCaption(texts.ChannelLabel[row]);
    Label14(index).SetCaption(texts.RangeText[row]);
    Label14(index).SetEnabled(row < texts.channel_rows);
  }
  if (status_shows_selection_problem_) {
    StatusLine().SetCaption({});
    status_shows_selection_problem_ = false;
  }
}

void Form01::ClearSide(int s) {
  // The texts go, the channel labels stay.
  sides_[s].shown.reset();
  for (const PanelFieldRow& field : kPanelFields) Element<Label>({field.control, field.Index(s)}).SetCaption({});
  for (int row = 0; row < kChannelRows; ++row) Label14(kChannelRows * s + row).SetCaption({});
}

void Form01::ShowSelectionProblem(const Error& error) {
  StatusLine().SetCaption(JapaneseText(error));
  status_shows_selection_problem_ = true;
}

void Form01::EnableStartAfterSelection(int s) {
  // A run keeps the button disabled through the selections of its pairs.
  if (merge_running_) return;
  if (InFileName(s).caption().empty() || Text1().text().empty()) return;
  Command4().SetEnabled(true);
}

}  // namespace memmerge::ui
