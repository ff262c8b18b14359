#include "ui/control.h"

#include <utility>

namespace memmerge::ui {

Control::Control(ControlKind kind, std::string name, std::optional<int> index)
    : kind_(kind), name_(std::move(name)), index_(index) {}

void Control::SetEnabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  NotifyObservers();
}

std::string Control::display_name() const { return index_ ? name_ + "(" + std::to_string(*index_) + ")" : name_; }

}  // namespace memmerge::ui
