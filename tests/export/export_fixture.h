#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "memfile/mem_writer.h"

namespace memmerge::testing {

/// A recording of model with channels channels of samples samples: a ramp per channel
/// from -amplitude to amplitude, different in every channel and sample, so that a
/// wrong channel, sample or scale shows. Amplitude 0: a ramp of 8000 with the word
/// format's extremes as first and last value.
RecordingSpec SpecOf(const std::string& model, int channels, std::int64_t samples, const std::string& range = "500mV",
                     const std::string& pretrigger = "10", int amplitude = 0);

/// Writes spec to dir / name and returns the path.
std::filesystem::path Write(const std::filesystem::path& dir, const std::string& name, const RecordingSpec& spec);

/// Merges master and slave (MergePair, as a run does) into output.
std::filesystem::path Merged(const std::filesystem::path& master, const std::filesystem::path& slave,
                             const std::filesystem::path& output);

/// The physical values of a recording computed here from its words: each decoded value
/// times its channel's range per division over the counts per division, and the time
/// (k - pre-trigger samples) / sampling rate. With counts, the decoded values themselves
/// in the unit "count".
struct Expected {
  std::vector<std::string> labels;
  std::vector<std::string> units;
  std::vector<double> time;
  std::vector<std::vector<double>> values;  // [channel][sample]
};
Expected ExpectedOf(const std::filesystem::path& recording, bool counts = false);

/// What a file read back holds: its columns by name, time included.
using Columns = std::map<std::string, std::vector<double>>;

/// A CSV file read back: the header's fields, and each column parsed with from_chars.
struct CsvFile {
  std::vector<std::string> header;
  std::vector<std::vector<double>> columns;
};
CsvFile ReadCsv(const std::filesystem::path& path, char delimiter);

/// The recordings every round trip covers, written into dir: both word formats, a
/// merge between them (resampled), and a merge past the 16 slots. By name.
std::map<std::string, std::filesystem::path> RoundTripRecordings(const std::filesystem::path& dir);

}  // namespace memmerge::testing
