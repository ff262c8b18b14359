#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "ui/control_id.h"
#include "ui/observable.h"

namespace memmerge::ui {

/// A named control of the window: a single control, or one element of a control array
/// told apart by its index. Watchers are told of every change of a property.
class Control : public Observable {
 public:
  virtual ~Control() = default;

  ControlKind kind() const { return kind_; }
  ControlId id() const { return id_; }
  /// The window's name of the control or of its array: "Label15", "Command4".
  std::string_view name() const { return NameOf(id_.name); }
  /// The element's index in its control array; empty for a single control.
  std::optional<int> index() const { return id_.index; }
  /// "Label15(5)" for an array element, "Command4" for a single control.
  std::string display_name() const { return DisplayName(id_); }

  /// A disabled control takes no action of the user: a view greys it out and forwards
  /// nothing, and the model ignores clicks on it.
  bool enabled() const { return enabled_; }
  void SetEnabled(bool enabled);

 protected:
  /// The kind is the one the window gives the name.
  Control(ControlKind kind, ControlId id);

 private:
  ControlKind kind_;
  ControlId id_;
  bool enabled_ = true;
};

}  // namespace memmerge::ui
