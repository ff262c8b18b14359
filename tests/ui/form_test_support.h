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

/// Recording(start_time) with a data section of 5 samples, small enough for a merge
/// run in a test.
inline RecordingSpec WithSamples(const std::string& start_time) {
  RecordingSpec spec = Recording(start_time);
  spec.total_samples.clear();
  spec.samples = 5;
  return spec;
}

inline void Write(const std::filesystem::path& path, const RecordingSpec& spec) {
  ASSERT_TRUE(WriteRecording(path, spec)) << path;
}

/// Every property of every control as one text per control, to show that a handler
/// changed nothing.
inline std::vector<std::string> WindowState(const Form01& form) {
  struct Describe {
    std::string operator()(const Label& label) const {
      return " caption=" + label.caption() + " visible=" + std::to_string(label.visible());
    }
    std::string operator()(const TextBox& box) const { return " text=" + box.text(); }
    std::string operator()(const CheckBox& check) const { return " value=" + std::to_string(check.value()); }
    std::string operator()(const CommandButton&) const { return {}; }
    std::string operator()(const Frame&) const { return {}; }
    std::string operator()(const DriveList& drives) const { return " drive=" + drives.drive().string(); }
    std::string operator()(const DirectoryList& dir) const { return " path=" + dir.path().string(); }
    std::string operator()(const FileList& files) const {
      return " path=" + files.path().string() + " file=" + files.file_name();
    }
    std::string operator()(const ComboBox& box) const { return " list_index=" + std::to_string(box.list_index()); }
  };
  std::vector<std::string> state;
  form.VisitControls([&](const auto& control, const ControlLayout&) {
    state.push_back(control.display_name() + " enabled=" + std::to_string(control.enabled()) + Describe{}(control));
  });
  state.push_back("pointer=" + std::to_string(form.mouse_pointer()));
  return state;
}

}  // namespace memmerge::ui::testing
