#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "memfile/recording_header.h"
#include "ui/control_id.h"

namespace memmerge::ui {

/// The recording information panel's fields, in the panel's reading order
/// (panel_fields.def).
enum class PanelField {
#define PANEL_FIELD(Name, ...) Name,
#include "ui/panel_fields.def"
};

/// What the panel, the preview's header and `info` know of a field, apart from its text.
struct PanelFieldRow {
  PanelField field;
  std::string_view group;    // a caption over several fields: "ﾃﾞｰﾀ数 (/DIV)"; mostly empty
  std::string_view caption;  // "全ｻﾝﾌﾟﾙ数"; within a group, the field's part: "時間"
  std::string_view unit;     // "回", "kHz"; empty when the value has none
  std::string_view json_key;
  ControlName control;  // the model's label showing the text: element per_side x s + offset
  int per_side = 1;
  int offset = 0;
  int header_place = 0;        // 1, 2, ...: place in the preview's header line; 0 not there
  std::string_view typed_key;  // the key of the typed value beside the text; empty: none

  /// The label's index on side s.
  constexpr int Index(int s) const { return per_side * s + offset; }
  /// The caption with its group in front: "ﾃﾞｰﾀ数 (/DIV) 時間".
  std::string FullCaption() const;
};

// clang-format off
inline constexpr std::array kPanelFields = {
#define PANEL_FIELD(Name, Group, Caption, Unit, JsonKey, Control, PerSide, Offset, HeaderPlace, Text, TypedKey, Typed) \
  PanelFieldRow{PanelField::Name, Group, Caption, Unit, JsonKey, ControlName::Control, PerSide, Offset, HeaderPlace, TypedKey},
#include "ui/panel_fields.def"
};
// clang-format on

constexpr const PanelFieldRow& RowOf(PanelField field) { return kPanelFields[static_cast<std::size_t>(field)]; }

// The header line's places run 1, 2, ... without a gap or a place taken twice.
constexpr bool HeaderPlacesAreARun() {
  int shown = 0;
  for (const PanelFieldRow& row : kPanelFields) shown += row.header_place > 0 ? 1 : 0;
  for (int place = 1; place <= shown; ++place) {
    int holders = 0;
    for (const PanelFieldRow& row : kPanelFields) holders += row.header_place == place ? 1 : 0;
    if (holders != 1) return false;
  }
  return true;
}
static_assert(HeaderPlacesAreARun(), "panel_fields.def: HeaderPlace must number the shown fields 1, 2, ...");

/// A field's value as a number or text of its own, not as the panel shows it: what
/// `info --json` gives beside the panel's text. Empty where the field has none or the
/// value cannot be had (a pre-trigger past 32 bits).
using PanelValue = std::variant<std::monostate, std::int64_t, double, std::string>;
PanelValue TypedValueOf(PanelField field, const RecordingHeader& header);

}  // namespace memmerge::ui
