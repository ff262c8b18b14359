#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ui/control.h"

namespace memmerge::ui {

/// The handler an event of a control runs; the window sets it.
using EventHandler = std::function<void()>;

/// A label: a static caption, or a value label whose caption a handler writes and
/// another reads back.
class Label final : public Control {
 public:
  static constexpr ControlKind kKind = ControlKind::Label;
  explicit Label(ControlId id, std::string caption = {});

  const std::string& caption() const { return caption_; }
  /// Sets the caption, tells the watchers when it differs, then raises Change. Change
  /// is raised on every setting, also to the text the label already holds: a selection
  /// of the same file name must read the file again.
  void SetCaption(std::string caption);

  bool visible() const { return visible_; }
  void SetVisible(bool visible);

  void OnChange(EventHandler handler) { on_change_ = std::move(handler); }

 private:
  std::string caption_;
  bool visible_ = true;
  EventHandler on_change_;
};

/// A text box the user edits.
class TextBox final : public Control {
 public:
  static constexpr ControlKind kKind = ControlKind::TextBox;
  TextBox(ControlId id, std::string text);

  const std::string& text() const { return text_; }
  /// Sets the text; when it differs, tells the watchers and raises Change.
  void SetText(std::string text);

  void OnChange(EventHandler handler) { on_change_ = std::move(handler); }

 private:
  std::string text_;
  EventHandler on_change_;
};

/// A check box: value 0 unchecked, 1 checked.
class CheckBox final : public Control {
 public:
  static constexpr ControlKind kKind = ControlKind::CheckBox;
  explicit CheckBox(ControlId id, std::string caption = {});

  const std::string& caption() const { return caption_; }
  int value() const { return value_; }
  /// Any value but 0 checks the box.
  void SetValue(int value);

 private:
  std::string caption_;
  int value_ = 0;
};

/// A command button.
class CommandButton final : public Control {
 public:
  static constexpr ControlKind kKind = ControlKind::CommandButton;
  CommandButton(ControlId id, std::string caption);

  const std::string& caption() const { return caption_; }

  /// The user's click: raises Click, unless the button is disabled.
  void Click();
  void OnClick(EventHandler handler) { on_click_ = std::move(handler); }

 private:
  std::string caption_;
  EventHandler on_click_;
};

/// A drop-down list of fixed entries, one of which is chosen.
class ComboBox final : public Control {
 public:
  static constexpr ControlKind kKind = ControlKind::ComboBox;
  /// Chooses the entry whose text is chosen, the first when none is.
  ComboBox(ControlId id, std::span<const std::string_view> entries, std::string_view chosen);

  const std::vector<std::string>& entries() const { return entries_; }
  /// The chosen entry's position.
  int list_index() const { return list_index_; }
  const std::string& text() const { return entries_[static_cast<std::size_t>(list_index_)]; }
  /// Chooses an entry; a position outside the list changes nothing. Tells the watchers
  /// when the choice differs.
  void SetListIndex(int index);

 private:
  std::vector<std::string> entries_;
  int list_index_ = 0;
};

/// A frame around a panel; only its caption is drawn.
class Frame final : public Control {
 public:
  static constexpr ControlKind kKind = ControlKind::Frame;
  Frame(ControlId id, std::string caption);

  const std::string& caption() const { return caption_; }

 private:
  std::string caption_;
};

}  // namespace memmerge::ui
