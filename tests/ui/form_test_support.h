#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "memfile/mem_writer.h"
#include "ui/form01.h"

namespace memmerge::ui::testing {

/// A valid 8835 recording of 2012-10-06 at the given time: 100 samples per 1 ms
/// division, 2500 samples, no data section.
inline RecordingSpec Recording(const std::string& start_time = "10:00:00") {
  RecordingSpec spec;
  spec.start_time = start_time;
  spec.total_samples = "2500";
  return spec;
}

inline void Write(const std::filesystem::path& path, const RecordingSpec& spec) {
  ASSERT_TRUE(WriteRecording(path, spec)) << path;
}

/// Every property of every control as one text per control, to show that a handler
/// changed nothing.
inline std::vector<std::string> WindowState(const Form01& form) {
  std::vector<std::string> state;
  for (const Control* control : form.controls()) {
    std::string text = control->display_name();
    if (const auto* label = dynamic_cast<const Label*>(control)) {
      text += " caption=" + label->caption() + " enabled=" + std::to_string(label->enabled()) +
              " visible=" + std::to_string(label->visible());
    } else if (const auto* button = dynamic_cast<const CommandButton*>(control)) {
      text += " enabled=" + std::to_string(button->enabled());
    } else if (const auto* box = dynamic_cast<const TextBox*>(control)) {
      text += " text=" + box->text();
    } else if (const auto* check = dynamic_cast<const CheckBox*>(control)) {
      text += " value=" + std::to_string(check->value());
    } else if (const auto* files = dynamic_cast<const FileList*>(control)) {
      text += " path=" + files->path().string() + " file=" + files->file_name();
    } else if (const auto* dir = dynamic_cast<const DirectoryList*>(control)) {
      text += " path=" + dir->path().string();
    }
    state.push_back(std::move(text));
  }
  state.push_back("pointer=" + std::to_string(form.mouse_pointer()));
  return state;
}

}  // namespace memmerge::ui::testing
