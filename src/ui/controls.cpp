/*
 * Holds the setters and events of the window's concrete controls. Each setter tells watchers only
 * when its value actually changes. Label and TextBox also run a Change handler, and CommandButton
 * runs its Click handler only while enabled.
 */
#include "ui/controls.h"

#include <algorithm>
#include <cassert>
#include <utility>

namespace memmerge::ui {

Label::Label(ControlId id, std::string caption) : Control(ControlKind::Label, id), caption_(std::move(caption)) {}

void Label::SetCaption(std::string caption) {
  if (caption != caption_) {
    caption_ = std::move(caption);
    NotifyObservers();
  }
  // Runs even when the caption is unchanged, after the watchers have been told of any change.
  if (on_change_) on_change_();
}

void Label::SetVisible(bool visible) {
  if (visible == visible_) return;
  visible_ = visible;
  NotifyObservers();
}

TextBox::TextBox(ControlId id, std::string text) : Control(ControlKind::TextBox, id), text_(std::move(text)) {}

void TextBox::SetText(std::string text) {
  if (text == text_) return;
  text_ = std::move(text);
  NotifyObservers();
  // Unlike a Label, setting the same text raises no Change.
  if (on_change_) on_change_();
}

CheckBox::CheckBox(ControlId id, std::string caption)
    : Control(ControlKind::CheckBox, id), caption_(std::move(caption)) {}

void CheckBox::SetValue(int value) {
  // The value is normalised first, so SetValue(5) after SetValue(1) changes nothing and notifies
  // no one.
  value = value != 0 ? 1 : 0;
  if (value == value_) return;
  value_ = value;
  NotifyObservers();
}

CommandButton::CommandButton(ControlId id, std::string caption)
    : Control(ControlKind::CommandButton, id), caption_(std::move(caption)) {}

void CommandButton::Click() {
  if (enabled() && on_click_) on_click_();
}

ComboBox::ComboBox(ControlId id, std::span<const std::string_view> entries, std::string_view chosen)
    : Control(ControlKind::ComboBox, id), entries_(entries.begin(), entries.end()) {
  assert(!entries_.empty());
  const auto found = std::find(entries_.begin(), entries_.end(), chosen);
  // When chosen is not an entry, list_index_ stays 0, the first entry. The assert keeps that entry
  // present, so text() has an entry to return.
  if (found != entries_.end()) list_index_ = static_cast<int>(found - entries_.begin());
}

void ComboBox::SetListIndex(int index) {
  // Out-of-range positions are ignored, which keeps list_index_ inside entries_ for text().
  if (index < 0 || index >= static_cast<int>(entries_.size()) || index == list_index_) return;
  list_index_ = index;
  NotifyObservers();
}

Frame::Frame(ControlId id, std::string caption) : Control(ControlKind::Frame, id), caption_(std::move(caption)) {}

}  // namespace memmerge::ui
