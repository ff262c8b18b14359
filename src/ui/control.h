#pragma once

#include <optional>
#include <string>

#include "ui/observable.h"

namespace memmerge::ui {

enum class ControlKind { Label, TextBox, CheckBox, CommandButton, Frame, DriveList, DirectoryList, FileList };

/// A named control of the window: a single control, or one element of a control array
/// told apart by its index. Watchers are told of every change of a property.
class Control : public Observable {
 public:
  virtual ~Control() = default;

  ControlKind kind() const { return kind_; }
  /// The window's name of the control or of its array: "Label15", "Command4".
  const std::string& name() const { return name_; }
  /// The element's index in its control array; empty for a single control.
  std::optional<int> index() const { return index_; }
  /// "Label15(5)" for an array element, "Command4" for a single control.
  std::string display_name() const;

  /// A disabled control takes no action of the user: a view greys it out and forwards
  /// nothing, and the model ignores clicks on it.
  bool enabled() const { return enabled_; }
  void SetEnabled(bool enabled);

 protected:
  Control(ControlKind kind, std::string name, std::optional<int> index);

 private:
  ControlKind kind_;
  std::string name_;
  std::optional<int> index_;
  bool enabled_ = true;
};

}  // namespace memmerge::ui
