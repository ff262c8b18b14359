/*
 * Checks that MinMaxPyramid, built once from a loaded waveform, gives for any window of samples
 * and any column count the same per-column minima and maxima as MinMaxColumnsOfAllChannels, which
 * scans every sample. Recordings of random values for three models and lengths are written, loaded
 * back, and compared over fixed edge windows and 40 random ones. The pyramid's extra memory is
 * also bounded against the record's size.
 */
#include "ui/min_max_pyramid.h"

#include <gtest/gtest.h>

#include <random>

#include "memfile/mem_writer.h"
#include "support/temp_dir.h"

namespace memmerge::ui {
namespace {

using memmerge::testing::TempDir;

// Random words of the model's range in every channel, with a lone spike somewhere, so
// that a block or an end sample left out shows.
Waveform RandomRecording(const TempDir& dir, const std::string& model, int channels, std::int64_t samples,
                         unsigned seed) {
  RecordingSpec spec;
  spec.model = model;
  spec.samples = samples;
  spec.record_length_div = "1";
  spec.channels.clear();
  for (int c = 0; c < channels; ++c) spec.channels.push_back({.slot = c});
  const bool mr8880 = model == "MR8880";
  auto values = std::make_shared<std::vector<int>>(static_cast<std::size_t>(samples * channels));
  std::mt19937 random(seed);
  // MR8880 words get a wider random range and a larger spike value than the other models.
  std::uniform_int_distribution<int> value(mr8880 ? -8000 : -3000, mr8880 ? 8000 : 3000);
  for (int& v : *values) v = value(random);
  (*values)[static_cast<std::size_t>(random() % values->size())] = mr8880 ? 24575 : 32767;
  // The lambda holds a copy of the shared pointer, so the values outlive this function.
  // WriteRecording reads sample k of channel c at index k * channels + c.
  spec.value = [values, channels](std::int64_t k, int c) {
    return (*values)[static_cast<std::size_t>(k * channels + c)];
  };
  EXPECT_TRUE(WriteRecording(dir / "r.mem", spec));
  auto waveform = LoadWaveform(dir / "r.mem");
  EXPECT_TRUE(waveform);
  return std::move(*waveform);
}

TEST(MinMaxPyramid, GivesWhatAScanOfEverySampleGives) {
  struct Case {
    const char* name;
    std::string model;
    int channels;
    std::int64_t samples;
  };
  const Case cases[] = {
      {"shorter than a block", "8835", 2, 50},
      {"blocks and a rest", "8841", 3, 64 * 64 * 3 + 17},
      {"three levels, MR8880 words", "MR8880", 1, 64 * 64 * 64 + 64 * 5 + 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const Waveform waveform = RandomRecording(dir, c.model, c.channels, c.samples, 20261213);
    const MinMaxPyramid pyramid(waveform);
    std::mt19937_64 random(7);
    const std::int64_t n = c.samples;
    struct Window {
      std::int64_t first, count;
      int columns;
    };
    // Fixed windows: the whole record in one column and in 1000 columns, the last sample alone,
    // and everything but the two end samples.
    std::vector<Window> windows = {{0, n, 1}, {0, n, 1000}, {n - 1, 1, 3}, {1, n - 2, 7}};
    for (int i = 0; i < 40; ++i) {
      const std::int64_t first = static_cast<std::int64_t>(random() % static_cast<std::uint64_t>(n));
      // count is at least 1 and at most n - first, so every random window lies inside the record.
      const std::int64_t count = 1 + static_cast<std::int64_t>(random() % static_cast<std::uint64_t>(n - first));
      windows.push_back({first, count, 1 + static_cast<int>(random() % 1500)});
    }
    for (const Window& w : windows) {
      SCOPED_TRACE(::testing::Message() << w.first << " + " << w.count << " in " << w.columns);
      ASSERT_EQ(pyramid.Columns(w.first, w.count, w.columns),
                MinMaxColumnsOfAllChannels(waveform, w.first, w.count, w.columns));
    }
    // At most an eighth beyond the record's own words.
    EXPECT_LE(pyramid.bytes() * 8, waveform.data.word_count() * 2);
  }
}

}  // namespace
}  // namespace memmerge::ui
