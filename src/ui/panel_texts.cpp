/*
 * Builds a recording's panel texts and typed values from the entries of panel_fields.def, each
 * expanded three times: as a case of TypedValueOf that evaluates its Typed expression, as a case
 * of Text that returns the member of its name, and as an assignment of its Text expression in
 * PanelTextsOf. The channel rows are filled separately, from the header's active analog channels.
 */
#include "ui/panel_texts.h"

#include "memfile/date_time.h"
#include "memfile/number_text.h"
#include "memfile/record_values.h"

namespace memmerge::ui {
namespace {

PanelValue PretriggerSamplesValue(const RecordingHeader& header) {
  const auto samples = PretriggerSamplesOf(header, {});
  // With no pre-trigger count the value stays std::monostate, which `info --json` gives as no
  // typed value.
  if (!samples) return {};
  return std::int64_t{*samples};
}

}  // namespace

std::string PanelFieldRow::FullCaption() const {
  if (group.empty()) return std::string(caption);
  return std::string(group) + " " + std::string(caption);
}

PanelValue TypedValueOf(PanelField field, const RecordingHeader& header) {
  switch (field) {
#define PANEL_FIELD(Name, Group, Caption, Unit, JsonKey, Control, PerSide, Offset, HeaderPlace, Text, TypedKey, Typed) \
  case PanelField::Name: {                                                                                             \
    PanelValue value = Typed;                                                                                          \
    return value;                                                                                                      \
  }
#include "ui/panel_fields.def"
  }
  // Reached only for a value outside the enumeration, since each field of the .def has its own
  // case.
  return {};
}

const std::string& PanelTexts::Text(PanelField field) const {
  switch (field) {
#define PANEL_FIELD(Name, ...) \
  case PanelField::Name:       \
    return Name;
#include "ui/panel_fields.def"
  }
  return Model;
}

PanelTexts PanelTextsOf(const RecordingHeader& header) {
  PanelTexts texts;
#define PANEL_FIELD(Name, Group, Caption, Unit, JsonKey, Control, PerSide, Offset, HeaderPlace, Text, TypedKey, Typed) \
  texts.Name = Text;
#include "ui/panel_fields.def"
  // Rows from the active channel count up to kChannelSlots get the placeholders; a count above
  // kChannelSlots still fills just the kChannelSlots rows.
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
