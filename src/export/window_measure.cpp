/*
 * Computes each chosen channel's minimum, maximum, peak-to-peak, mean and RMS over a window of
 * samples, with the times of the first extremes. WindowMeasure keeps one running tally per chosen
 * channel and one sample count shared by all of them. Add is called once per block of rows, in
 * sample order, and Results turns the tallies into figures. MeasureWords passes a whole in-memory
 * table to one Add. MeasureRecording checks the request first, then reads the file block by block
 * into one reused buffer and hands each block to Add.
 */
#include "export/window_measure.h"

#include <algorithm>
#include <cmath>
#include <span>

#include "base/file_io.h"
#include "export/recording_source.h"

namespace memmerge {
namespace {

// The words read at a time: a few MiB whatever the number of channels.
constexpr std::int64_t kBlockBytes = std::int64_t{4} << 20;

}  // namespace

// channels_ is declared before running_, so it is already filled when its size gives running_ one
// zeroed tally per chosen channel.
WindowMeasure::WindowMeasure(const RecordingScale& scale, WordFormat format, std::vector<std::int64_t> channels)
    : scale_(scale), format_(format), channels_(std::move(channels)), running_(channels_.size()) {}

void WindowMeasure::Add(const StoredWord* rows, std::int64_t row_words, std::int64_t first, std::int64_t count) {
  if (count <= 0) return;
  // The lambda takes the format as template argument F, so WordValue<F> is fixed once per call
  // rather than chosen per word.
  WithWordFormat(format_, [&]<WordFormat F>() {
    for (std::size_t j = 0; j < channels_.size(); ++j) {
      const ScaledChannel& channel = scale_.channels[static_cast<std::size_t>(channels_[j])];
      Running& running = running_[j];
      // A channel's word in row k lies k * row_words words past its index in row 0: with row_words
      // 4 and channel 2, sample k = 3 is word 14.
      const StoredWord* word = rows + channels_[j];
      std::int64_t k = 0;
      // Before any sample has been added, the first row seeds every tally, so min and max start
      // from real values rather than the zero defaults.
      if (samples_ == 0) {
        const double v = channel.Physical(WordValue<F>(word[0]));
        running = {v, v * v, v, v, first, first};
        k = 1;
      }
      for (; k < count; ++k) {
        const double v = channel.Physical(WordValue<F>(word[k * row_words]));
        running.sum += v;
        running.squares += v * v;
        // Strict comparisons: the first sample at an extreme names its time.
        if (v < running.min) {
          running.min = v;
          running.at_min = first + k;
        }
        if (v > running.max) {
          running.max = v;
          running.at_max = first + k;
        }
      }
    }
  });
  // The count is advanced only after every channel has taken the block, so the seeding test above
  // holds for all channels of the first block.
  samples_ += count;
}

std::vector<ChannelMeasure> WindowMeasure::Results() const {
  std::vector<ChannelMeasure> results;
  for (std::size_t j = 0; j < channels_.size(); ++j) {
    ChannelMeasure measure;
    measure.channel = channels_[j];
    measure.samples = samples_;
    // With no sample added, every figure but channel stays zero, and no division by a zero count
    // takes place.
    if (samples_ > 0) {
      const Running& running = running_[j];
      const auto n = static_cast<double>(samples_);
      measure.min = running.min;
      measure.max = running.max;
      measure.peak_to_peak = running.max - running.min;
      measure.mean = running.sum / n;
      // RMS is taken of the values themselves, not of their deviation from the mean: the values 3
      // and 4 give sqrt(12.5), about 3.54.
      measure.rms = std::sqrt(running.squares / n);
      // The tallied indices are absolute sample positions, so the times are the recording's own
      // even when the window starts later.
      measure.t_min = scale_.TimeOf(running.at_min);
      measure.t_max = scale_.TimeOf(running.at_max);
    }
    results.push_back(measure);
  }
  return results;
}

std::vector<ChannelMeasure> MeasureWords(const RecordingScale& scale, WordFormat format, const WordTable& data,
                                         const std::vector<std::int64_t>& channels, SampleWindow window) {
  WindowMeasure measure(scale, format, channels);
  // The window is clamped to the table: with 100 samples, first 90 and count 20 measure samples 90
  // to 99, and first 120 gives count 0 and all-zero results.
  const std::int64_t first = std::clamp<std::int64_t>(window.first, 0, data.samples());
  const std::int64_t count = std::clamp<std::int64_t>(window.count, 0, data.samples() - first);
  if (count > 0) measure.Add(data.words() + first * data.channels(), data.channels(), first, count);
  return measure.Results();
}

Result<RecordingMeasure> MeasureRecording(const MeasureRequest& request) {
  auto source = OpenRecordingSource(request.source);
  if (!source) return source.error();
  const std::string name = DisplayPath(request.source);
  const auto picked = ChannelIndices(source->scale, request.channels, name);
  if (!picked) return picked.error();
  if (auto scaled = CheckPhysicalScale(source->header, source->scale, *picked, name); !scaled) return scaled.error();
  const std::int64_t samples = source->sample_count();
  const auto window = SelectSamples(source->scale, samples, request.from_seconds, request.to_seconds, name);
  if (!window) return window.error();

  const std::int64_t channels = source->channel_count();
  // Rows per block, at two bytes a word, so that a block is about kBlockBytes: 8 channels give
  // 262,144 rows. There is at least one row however many channels there are.
  const std::int64_t block = std::max<std::int64_t>(1, kBlockBytes / (2 * channels));
  // The buffer holds no more rows than the window, so a short window does not allocate a full
  // block.
  std::vector<StoredWord> words(static_cast<std::size_t>(std::min(block, window->count) * channels));
  const std::span<std::uint8_t> bytes(reinterpret_cast<std::uint8_t*>(words.data()), words.size() * 2);
  WindowMeasure measure(source->scale, source->header.Format, *picked);
  // Each pass overwrites the same buffer. Add receives the absolute first sample, so the times of
  // the extremes are counted from the recording's start.
  for (std::int64_t done = 0; done < window->count; done += block) {
    const std::int64_t count = std::min(block, window->count - done);
    const std::int64_t first = window->first + done;
    if (auto read = ReadSamples(*source, first, count, bytes); !read) return read.error();
    measure.Add(words.data(), channels, first, count);
  }

  RecordingMeasure result;
  for (const std::int64_t index : *picked)
    result.channels.push_back(source->scale.channels[static_cast<std::size_t>(index)]);
  result.measures = measure.Results();
  // An unset bound is reported as the time of the recording's first or last sample.
  result.from_seconds = request.from_seconds.value_or(source->scale.TimeOf(0));
  result.to_seconds = request.to_seconds.value_or(source->scale.TimeOf(samples - 1));
  return result;
}

}  // namespace memmerge
