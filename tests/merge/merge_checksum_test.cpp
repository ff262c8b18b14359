#include <gtest/gtest.h>

#include "merge_fixture.h"
#include "reference_merge.h"

namespace memmerge::testing {
namespace {

// Fixed generated pairs whose merged bytes were pinned when the merge was first written
// and checked against the plain merge: any later change to the hot loops must leave every
// byte as it was. (The digests cover the generated sources too, so a change to the test
// recording writer's defaults calls for new digests, checked the same way.)
RecordingSpec Waveform(const std::string& model, int channels, int samples, const std::string& samples_per_div,
                       const std::string& record_length_div, const std::string& pretrigger, int period,
                       int amplitude = 5000) {
  RecordingSpec spec;
  spec.model = model;
  spec.samples_per_div = samples_per_div;
  spec.record_length_div = record_length_div;
  spec.pretrigger_percent = pretrigger;
  spec.channels.clear();
  for (int c = 0; c < channels; ++c) spec.channels.push_back({.slot = c});
  spec.samples = samples;
  // Integer waveforms only, so that the input itself cannot vary with a maths library.
  spec.value = [=](std::int64_t k, int c) {
    const auto p = static_cast<int>((k * (c + 1) + c * 37) % period);
    const int triangle = (p < period / 2 ? p : period - p) * 4 * amplitude / period - amplitude;
    return c % 3 == 2 ? (k % 400 < 200 ? amplitude : -amplitude) : triangle;  // some channels are steps
  };
  return spec;
}

TEST(MergeChecksum, MergedBytesStayAsPinned) {
  struct Case {
    const char* name;
    RecordingSpec master, slave;
    std::vector<int> inverted;
    std::uint64_t digest;
  };
  const Case cases[] = {
      {"aligned 8835 pair",
       Waveform("8835", 4, 5000, "100", "50", "10", 301),
       Waveform("8835", 4, 5000, "100", "50", "10", 517),
       {1, 18},
       10443512907218767049u},
      {"resampled: other rate and pre-trigger",
       Waveform("8835", 4, 5000, "100", "50", "10", 301),
       Waveform("8841", 3, 3000, "40", "75", "25", 433),
       {2, 16},
       1861833153399039661u},
      {"mixed formats, MR8880 master",
       Waveform("MR8880", 2, 4001, "100", "40", "20", 1009),
       Waveform("8807", 4, 2001, "50", "40", "20", 97, 2000),
       {0, 19},
       776449261663687107u},
      {"mixed formats, MR8880 slave, aligned",
       Waveform("8835", 3, 2500, "100", "25", "10", 251),
       Waveform("MR8880", 2, 2400, "100", "25", "10", 163),
       {17},
       6378606704854502328u},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PairFixture pair(c.master, c.slave);
    const auto merged = pair.Merge(c.inverted);
    ASSERT_TRUE(merged) << EnglishText(merged.error());
    EXPECT_EQ(Fnv1a(pair.OutputBytes()), c.digest) << Fnv1a(pair.OutputBytes());
    std::vector<bool> flags(32, false);
    for (int index : c.inverted) flags[index] = true;
    EXPECT_EQ(pair.OutputWords(), ReferenceMerge(ReferenceInputFor(pair, flags)));
  }
}

}  // namespace
}  // namespace memmerge::testing
