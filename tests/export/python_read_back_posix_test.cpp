// The files as a user's Python reads them: h5py for HDF5 and MATLAB 7.3 files,
// scipy.io.loadmat with its defaults for MATLAB 5 files, xarray where it is installed.
// Skipped, saying why, where Python, h5py or scipy are missing.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>

#include <sys/wait.h>

#include "export/export_run.h"
#include "export_fixture.h"
#include "support/temp_dir.h"

namespace memmerge::testing {
namespace {

namespace fs = std::filesystem;

constexpr int kSkipped = 77;  // the script's status when a module is missing

// The expected values as the script reads them: little-endian doubles, the time and
// then each channel, all of a column's rows together.
void WriteExpected(const Expected& expected, const fs::path& path) {
  std::ofstream out(path, std::ios::binary);
  const auto put = [&](const std::vector<double>& values) {
    out.write(reinterpret_cast<const char*>(values.data()), static_cast<std::streamsize>(values.size() * 8));
  };
  put(expected.time);
  for (const auto& column : expected.values) put(column);
}

TEST(ExportPythonReadBack, H5pyAndScipyReadEveryValue) {
  const bool hdf5 = EntryOf(BuiltInExportFormats(), ExportFormat::Hdf5).make != nullptr;
  const bool mat = EntryOf(BuiltInExportFormats(), ExportFormat::Mat).make != nullptr;
  if (!hdf5 || !mat) GTEST_SKIP() << "this build has no HDF5 or MATLAB support";
  if (std::string(MEMMERGE_PYTHON3).find("NOTFOUND") != std::string::npos) GTEST_SKIP() << "no python3";
  TempDir dir;
  const auto recordings = RoundTripRecordings(dir.path());
  int n = 0;
  for (const auto& [name, recording] : recordings) {
    const Expected expected = ExpectedOf(recording);
    const std::string stem = (dir / ("case" + std::to_string(n++))).string();
    WriteExpected(expected, stem + ".expected");
    std::ofstream(stem + ".source") << recording.filename().string();
    std::ofstream(stem + ".labels") << [&] {
      std::string labels;
      for (const auto& label : expected.labels) labels += label + "\n";
      return labels;
    }();
    const struct {
      const char* suffix;
      ExportFormat format;
      std::uint64_t limit;
      bool compress;
    } outputs[] = {{".h5", ExportFormat::Hdf5, SinkOptions{}.mat_v5_limit_bytes, false},
                   {".z.h5", ExportFormat::Hdf5, SinkOptions{}.mat_v5_limit_bytes, true},
                   {".v5.mat", ExportFormat::Mat, SinkOptions{}.mat_v5_limit_bytes, false},
                   {".v73.mat", ExportFormat::Mat, 0, false}};
    for (const auto& output : outputs) {
      ExportRequest request{recording, stem + output.suffix, output.format};
      request.options.mat_v5_limit_bytes = output.limit;
      request.options.compress = output.compress;
      ExportObserver observer;
      const auto exported = ExportRecording(request, observer);
      ASSERT_TRUE(exported) << EnglishText(exported.error());
    }
  }
  const std::string command =
      std::string("'") + MEMMERGE_PYTHON3 + "' '" + MEMMERGE_READ_BACK_SCRIPT + "' '" + dir.path().string() + "' 2>&1";
  FILE* pipe = ::popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string said;
  std::array<char, 4096> buffer{};
  while (std::fgets(buffer.data(), buffer.size(), pipe) != nullptr) said += buffer.data();
  const int status = ::pclose(pipe);
  ASSERT_TRUE(WIFEXITED(status)) << said;
  if (WEXITSTATUS(status) == kSkipped) GTEST_SKIP() << said;
  EXPECT_EQ(WEXITSTATUS(status), 0) << said;
  EXPECT_NE(said.find("read back 4 recordings"), std::string::npos) << said;
}

}  // namespace
}  // namespace memmerge::testing
