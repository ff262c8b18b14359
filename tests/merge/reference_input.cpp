#include "merge/pair_values.h"
#include "merge_fixture.h"
#include "reference_merge.h"

namespace memmerge::testing {

ReferenceInput ReferenceInputFor(const PairFixture& pair, const std::vector<bool>& inverted) {
  const SideInfo& m = pair.master_info();
  const SideInfo& s = pair.slave_info();
  ReferenceInput in;
  in.master_layout = m.LayoutCode;
  in.slave_layout = s.LayoutCode;
  in.master_channels = m.AnalogChannelCount;
  in.slave_channels = s.AnalogChannelCount;
  in.master_samples = m.TotalSampleCount;
  in.slave_samples = s.TotalSampleCount;
  const auto words_from = [](const std::vector<std::uint8_t>& bytes, int blocks) {
    std::vector<StoredWord> words;
    for (std::size_t i = static_cast<std::size_t>(blocks) * 512; i + 1 < bytes.size(); i += 2) {
      words.push_back({bytes[i], bytes[i + 1]});
    }
    return words;
  };
  in.master_words = words_from(ReadBytes(pair.dir() / "master.mem"), m.HeaderBlockCount);
  in.slave_words = words_from(ReadBytes(pair.dir() / "slave.mem"), s.HeaderBlockCount);
  in.master_pretrigger = *PretriggerSamplesOf(m, "master");
  in.slave_pretrigger = *PretriggerSamplesOf(s, "slave");
  in.aligned = m.SamplingRateKHz == s.SamplingRateKHz && in.master_pretrigger == in.slave_pretrigger;
  in.master_span = *RecordSpanOf(m, "master");
  in.slave_span = *RecordSpanOf(s, "slave");
  in.master_rate_hz = m.SamplingRateHz;
  in.slave_rate_hz = s.SamplingRateHz;
  in.factor = m.LayoutCode == 80 && s.LayoutCode == 41   ? 4.0f
              : m.LayoutCode == 41 && s.LayoutCode == 80 ? 0.25f
                                                         : 1.0f;
  in.inverted = inverted;
  return in;
}

}  // namespace memmerge::testing
