#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "memfile/mem_writer.h"
#include "support/temp_dir.h"

namespace memmerge::testing {

inline constexpr int kMaster = 0;
inline constexpr int kSlave = 1;

/// A master and a slave directory of generated recordings and an output directory, all
/// open to every user, so that a child that gave up the superuser's rights can still
/// read, write and delete there unless a test takes a right away.
class RunFixture {
 public:
  RunFixture();

  /// A two-channel 8835 recording of 2012-10-06 at start_time with the given number of
  /// samples (2 x 2 x samples bytes of data; a ramp, so that every word differs).
  void Add(int side, const std::string& name, const std::string& start_time, std::int64_t samples = 4);

  std::filesystem::path Source(int side, const std::string& name) const { return directory[side] / name; }
  std::filesystem::path Output(const std::string& master_name) const { return out / ("Σ" + master_name); }
  std::string prefix() const { return (out / "Σ").string(); }

  /// memmerge merge over the two directories into prefix().
  std::vector<std::string> MergeArgs(bool delete_sources) const;

  /// Every file of both source directories, by "master/NAME" and "slave/NAME".
  std::map<std::string, std::vector<std::uint8_t>> Sources() const;

  /// Every temporary output file (IsPartialOutputName) anywhere below the fixture.
  std::vector<std::filesystem::path> PartialFiles() const;

  TempDir root;
  std::filesystem::path directory[2];
  std::filesystem::path out;
};

/// The merged file of a master with 2 channels and samples samples and a slave with 2:
/// its size, and the master's words in the first two columns.
std::string CheckMergedOutput(const std::filesystem::path& output, std::int64_t samples);

/// One in-process run of the command line, as a text a child can hand back:
/// "status\x1fout\x1ferr".
std::string RunCommandLineReport(const std::vector<std::string>& args);

struct CommandLineReport {
  int status = -1;
  std::string out;
  std::string err;
};
CommandLineReport ParseCommandLineReport(const std::string& report);

}  // namespace memmerge::testing
