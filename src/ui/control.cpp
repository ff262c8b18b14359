/*
 * Builds a control's display name and keeps its enabled flag, telling watchers only on a real
 * change.
 */
#include "ui/control.h"

#include <cassert>

namespace memmerge::ui {

std::string DisplayName(ControlId id) {
  std::string text(NameOf(id.name));
  if (id.index) text += "(" + std::to_string(*id.index) + ")";
  return text;
}

Control::Control(ControlKind kind, ControlId id) : kind_(kind), id_(id) {
  // The id must match this kind and carry an index exactly when its name is an array.
  assert(kind == KindOf(id.name) && IsArray(id.name) == id.index.has_value());
}

void Control::SetEnabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  NotifyObservers();
}

}  // namespace memmerge::ui
