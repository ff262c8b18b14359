#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace memmerge::ui {

/// The kinds of controls; each is named after the model class that holds it.
enum class ControlKind {
  Label,
  TextBox,
  CheckBox,
  CommandButton,
  Frame,
  DriveList,
  DirectoryList,
  FileList,
  ComboBox,
};

/// The window's names of its controls and control arrays.
enum class ControlName : std::uint8_t {
#define FORM01_ARRAY(Name, Class) Name,
#define FORM01_SINGLE(Name, Class) Name,
#include "ui/form01_controls.def"
};

inline constexpr int kControlNameCount = 0
#define FORM01_ARRAY(Name, Class) +1
#define FORM01_SINGLE(Name, Class) +1
#include "ui/form01_controls.def"
    ;

/// "Label15", "Command4".
constexpr std::string_view NameOf(ControlName name) {
  switch (name) {
#define FORM01_ARRAY(Name, Class) \
  case ControlName::Name:         \
    return #Name;
#define FORM01_SINGLE(Name, Class) \
  case ControlName::Name:          \
    return #Name;
#include "ui/form01_controls.def"
  }
  return {};
}

/// The kind of every control of that name.
constexpr ControlKind KindOf(ControlName name) {
  switch (name) {
#define FORM01_ARRAY(Name, Class) \
  case ControlName::Name:         \
    return ControlKind::Class;
#define FORM01_SINGLE(Name, Class) \
  case ControlName::Name:          \
    return ControlKind::Class;
#include "ui/form01_controls.def"
  }
  return ControlKind::Label;
}

/// Whether the name is a control array, whose elements need an index.
constexpr bool IsArray(ControlName name) {
  switch (name) {
#define FORM01_ARRAY(Name, Class) \
  case ControlName::Name:         \
    return true;
#include "ui/form01_controls.def"
    default:
      return false;
  }
}

/// One control of the window: its name and, for an element of a control array, the
/// element's index.
struct ControlId {
  ControlName name{};
  std::optional<int> index;  // empty for a single control
  friend constexpr bool operator==(const ControlId&, const ControlId&) = default;
};

/// The window's way of writing a control: "Label15(5)" for an array element, "Command4"
/// for a single control.
std::string DisplayName(ControlId id);

}  // namespace memmerge::ui
