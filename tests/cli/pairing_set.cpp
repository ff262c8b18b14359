#include "pairing_set.h"

#include <gtest/gtest.h>

#include <chrono>

#include "base/platform/platform.h"

namespace memmerge::cli::testing {

namespace fs = std::filesystem;

namespace {

void Add(const fs::path& dir, const std::string& name, const std::string& start_time, const std::string& time_per_div) {
  RecordingSpec spec;
  spec.start_time = start_time;
  spec.time_per_div = time_per_div;
  spec.samples = 200;
  spec.record_length_div = "2";
  spec.value = [](std::int64_t k, int c) { return static_cast<int>(k * 3 + c); };
  const auto written = WriteRecording(dir / name, spec);
  EXPECT_TRUE(written) << (written ? "" : EnglishText(written.error()));
}

}  // namespace

PairingSet::PairingSet() {
  for (const char* dir : {"master", "slave", "out"}) fs::create_directory(root / dir);
  Add(root / "master", "A1.MEM", "10:00:00", "1ms");
  Add(root / "master", "A2.MEM", "10:00:03", "2ms");
  Add(root / "master", "A3.MEM", "11:00:00", "1ms");
  Add(root / "slave", "B1.MEM", "10:00:01", "1ms");
  Add(root / "slave", "B2.MEM", "12:00:00", "1ms");
  memmerge::testing::WriteBytes(root / "master" / "XX.MEM", std::vector<std::uint8_t>(300, 'x'));
  memmerge::testing::WriteBytes(root / "slave" / "XX.MEM", std::vector<std::uint8_t>(300, 'x'));
}

std::map<std::string, std::string> TreeState(const fs::path& root) {
  std::map<std::string, std::string> state;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    const auto modified = entry.last_write_time().time_since_epoch().count();
    std::string text = "mtime " + std::to_string(modified);
    if (entry.is_regular_file()) {
      const auto bytes = memmerge::testing::ReadBytes(entry.path());
      text += " size " + std::to_string(entry.file_size()) + " bytes " + std::string(bytes.begin(), bytes.end());
    }
    state[platform::Utf8Of(fs::relative(entry.path(), root))] = text;
  }
  return state;
}

}  // namespace memmerge::cli::testing
