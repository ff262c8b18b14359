#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "export/recording_scale.h"
#include "export/sample_selection.h"
#include "memfile/data_section.h"
#include "memfile/word_format.h"

namespace memmerge {

/// What one channel's samples in a time window measure, in the unit of its range and in
/// seconds from the trigger: the figures `memmerge measure` prints and the preview's
/// readout shows, computed by one function (WindowMeasure) for both.
struct ChannelMeasure {
  std::int64_t channel = 0;  // position among the data section's channels
  std::int64_t samples = 0;
  double min = 0;
  double max = 0;
  double peak_to_peak = 0;
  double mean = 0;   // the sum of the physical values in sample order, in double, over the count
  double rms = 0;    // the square root of the mean of their squares, likewise
  double t_min = 0;  // time of the first sample at the minimum
  double t_max = 0;  // time of the first sample at the maximum
};

/// Takes a window's samples in order, a block of rows at a time, and measures each chosen
/// channel. The values are those the export writes (ScaledChannel::Physical of each
/// decoded word) and are summed in sample order, so that any split of the window into
/// blocks gives the same bits.
class WindowMeasure {
 public:
  WindowMeasure(const RecordingScale& scale, WordFormat format, std::vector<std::int64_t> channels);

  /// Rows of samples first .. first + count - 1, every channel of the data section in
  /// file order (row_words words a row); each block follows the one before.
  void Add(const StoredWord* rows, std::int64_t row_words, std::int64_t first, std::int64_t count);

  /// One entry per chosen channel, in their order; all zero while no sample was added.
  std::vector<ChannelMeasure> Results() const;

 private:
  struct Running {
    double sum = 0;
    double squares = 0;
    double min = 0;
    double max = 0;
    std::int64_t at_min = 0;
    std::int64_t at_max = 0;
  };
  const RecordingScale& scale_;
  WordFormat format_;
  std::vector<std::int64_t> channels_;
  std::vector<Running> running_;
  std::int64_t samples_ = 0;
};

/// The measure of a window of a recording held in memory (the preview's).
std::vector<ChannelMeasure> MeasureWords(const RecordingScale& scale, WordFormat format, const WordTable& data,
                                         const std::vector<std::int64_t>& channels, SampleWindow window);

/// What `memmerge measure` is asked: a recording, channels by label (empty: all), and the
/// time window in seconds from the trigger, both ends inclusive (unset: the record's end).
struct MeasureRequest {
  std::filesystem::path source;
  std::vector<std::string> channels;
  std::optional<double> from_seconds;
  std::optional<double> to_seconds;
};

struct RecordingMeasure {
  std::vector<ScaledChannel> channels;   // the chosen ones, in order: label and unit of each
  std::vector<ChannelMeasure> measures;  // one per chosen channel
  double from_seconds = 0;               // the bounds asked, or the record's first and last sample's time
  double to_seconds = 0;
};

/// Measures a recording from its file a block at a time, memory bounded whatever the
/// record's length. Refuses what the export refuses, naming the file: a recording that
/// cannot give its samples, an unknown or repeated label, channels without a physical
/// value, a bound that is not a number, and a window that holds no sample (from after
/// to included).
Result<RecordingMeasure> MeasureRecording(const MeasureRequest& request);

}  // namespace memmerge
