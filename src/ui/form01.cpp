/*
 * Builds one control per row of the window's table at construction and indexes each by name and
 * element index, so the named accessors and Find can reach it. The controls' events are then wired
 * to the window's handlers through Raise, which drops any event once the program was asked to end
 * or while a modal message is open. Watchers of the window hear only of a changed mouse pointer
 * and of the single request to end, after which the end handler runs.
 */
#include "ui/form01.h"

#include "merge/output_path.h"

#include <cassert>
#include <memory>
#include <system_error>

namespace memmerge::ui {
namespace {

// The control a row of the window's table describes, as the row has it at start.
std::unique_ptr<Control> MakeControl(const ControlLayout& row, const std::filesystem::path& start_directory) {
  std::string caption(row.caption);
  switch (row.kind()) {
    case ControlKind::Label: {
      auto label = std::make_unique<Label>(row.id, std::move(caption));
      label->SetVisible(row.visible);
      return label;
    }
    case ControlKind::TextBox:
      return std::make_unique<TextBox>(row.id, std::move(caption));
    case ControlKind::CheckBox:
      return std::make_unique<CheckBox>(row.id, std::move(caption));
    case ControlKind::CommandButton:
      return std::make_unique<CommandButton>(row.id, std::move(caption));
    case ControlKind::Frame:
      return std::make_unique<Frame>(row.id, std::move(caption));
    case ControlKind::DriveList:
      // The drive list starts on the start directory's drive, while the directory and file lists
      // start at the directory itself.
      return std::make_unique<DriveList>(row.id, DriveOf(start_directory));
    case ControlKind::DirectoryList:
      return std::make_unique<DirectoryList>(row.id, start_directory);
    case ControlKind::FileList:
      return std::make_unique<FileList>(row.id, start_directory);
    case ControlKind::ComboBox:
      return std::make_unique<ComboBox>(row.id, row.entries, row.caption);
  }
  // Reached only for a kind the switch does not name.
  return nullptr;
}

}  // namespace

std::filesystem::path Form01::CurrentDirectory() {
  std::error_code error;
  std::filesystem::path current = std::filesystem::current_path(error);
  // When the current directory cannot be had, "." is returned, so a side still starts somewhere
  // relative to the process.
  return error ? std::filesystem::path(".") : current;
}

Form01::Form01(const std::filesystem::path& start_directory, std::string default_output_prefix)
    : default_output_prefix_(std::move(default_output_prefix)) {
  for (const ControlLayout& row : Form01Layout()) {
    owned_.push_back(MakeControl(row, start_directory));
    Control* control = owned_.back().get();
    controls_.push_back(control);
    auto& elements = by_name_[static_cast<std::size_t>(row.id.name)];
    // A single control sits at slot 0; an array element sits at its index, so Label15 element 7
    // grows the vector to 8, with slots still unfilled left null.
    const auto slot = static_cast<std::size_t>(row.id.index.value_or(0));
    if (elements.size() <= slot) elements.resize(slot + 1);
    // Two rows must never share a name and index.
    assert(elements[slot] == nullptr);
    elements[slot] = control;
  }
  // Like the lists' directory, the output prefix depends on the machine rather than on
  // the table: the platform's temporary directory.
  Text1().SetText(default_output_prefix_);
  for (int s = 0; s < kSides; ++s) {
    // Before any selection, each side already reports why it shows no file.
    sides_[s].read_error = NoFileSelected(s);
  }
  // Wiring comes last: the accessors assert that every control exists.
  WireEvents();
}

Form01::~Form01() = default;

void Form01::WireEvents() {
  for (int s = 0; s < kSides; ++s) {
    // s is captured by value, so each side's handlers keep their own index.
    Drive1(s).OnChange([this, s] { Raise([this, s] { Drive1_Change(s); }); });
    Dir1(s).OnChange([this, s] { Raise([this, s] { Dir1_Change(s); }); });
    File1(s).OnClick([this, s] { Raise([this, s] { File1_Click(s); }); });
    InFileName(s).OnChange([this, s] { Raise([this, s] { InFileName_Change(s); }); });
  }
  Text4().OnChange([this] { Raise([this] { Text4_Change(); }); });
  Command1().OnClick([this] { Raise([this] { Command1_Click(); }); });
  Command4().OnClick([this] { Raise([this] { Command4_Click(); }); });
  Command5().OnClick([this] { Raise([this] { Command5_Click(); }); });
}

void Form01::Raise(const std::function<void()>& handler) {
  if (!end_requested_ && !modal_message_open_) handler();
}

Control* Form01::Find(ControlId id) const {
  // An array name needs an index and a single control none; a mismatch finds nothing instead of
  // falling to slot 0.
  if (IsArray(id.name) != id.index.has_value()) return nullptr;
  const auto& elements = by_name_[static_cast<std::size_t>(id.name)];
  const int slot = id.index.value_or(0);
  if (slot < 0 || static_cast<std::size_t>(slot) >= elements.size()) return nullptr;
  return elements[static_cast<std::size_t>(slot)];
}

Control& Form01::control(ControlId id) const {
  Control* found = Find(id);
  assert(found != nullptr);
  return *found;
}

void Form01::SetMousePointer(int pointer) {
  // An unchanged pointer notifies no one, so views repaint only on change.
  if (pointer == mouse_pointer_) return;
  mouse_pointer_ = pointer;
  NotifyObservers();
}

void Form01::RequestEnd() {
  // A second request returns here, so the end handler runs once.
  if (end_requested_) return;
  end_requested_ = true;
  NotifyObservers();
  if (end_handler_) end_handler_();
}

}  // namespace memmerge::ui
