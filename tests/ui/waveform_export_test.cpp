#include <gtest/gtest.h>

#include "export_fixture.h"
#include "support/temp_dir.h"
#include "ui/waveform.h"

namespace memmerge::testing {
namespace {

TEST(RecordingScale, ThePreviewShowsWhatTheExportWrites) {
  // The preview's values and times are the scale's, sample for sample: the picture and
  // the exported numbers cannot drift apart.
  TempDir dir;
  const auto recordings = RoundTripRecordings(dir.path());
  for (const auto& [name, recording] : recordings) {
    SCOPED_TRACE(name);
    const auto waveform = ui::LoadWaveform(recording);
    ASSERT_TRUE(waveform) << EnglishText(waveform.error());
    const Expected expected = ExpectedOf(recording);
    ASSERT_EQ(waveform->scale.channels.size(), expected.values.size());
    for (int c = 0; c < static_cast<int>(expected.values.size()); ++c) {
      for (std::int64_t k = 0; k < waveform->sample_count(); ++k) {
        ASSERT_EQ(waveform->Physical(k, c), expected.values[c][static_cast<std::size_t>(k)]) << c << " " << k;
      }
    }
    for (std::int64_t k = 0; k < waveform->sample_count(); ++k) {
      ASSERT_EQ(waveform->TimeOf(k), expected.time[static_cast<std::size_t>(k)]) << k;
    }
  }
}

}  // namespace
}  // namespace memmerge::testing
