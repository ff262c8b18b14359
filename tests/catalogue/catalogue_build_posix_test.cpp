// The catalogue where POSIX permissions stop a reader.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "catalogue/catalogue_build.h"
#include "memfile/mem_writer.h"
#include "support/temp_dir.h"

namespace memmerge {
namespace {

// A recording of 2012-10-06 at the given time of day.
RecordingSpec StartingAt(const std::string& time) {
  RecordingSpec spec;
  spec.start_time = time;
  return spec;
}

void Write(const testing::TempDir& dir, const std::string& name, const RecordingSpec& spec) {
  ASSERT_TRUE(WriteRecording(dir / name, spec));
}

// Mode 0 removes every permission, so only the superuser could still open the file, and the skip
// rules that case out.
TEST(CatalogueBuild, FileThatCannotBeOpenedStaysWithTheZeroTimeStamp) {
  if (::geteuid() == 0) GTEST_SKIP() << "permissions do not stop the superuser from reading";
  testing::TempDir dir;
  Write(dir, "locked.mem", StartingAt("10:00:00"));
  ::chmod((dir / "locked.mem").c_str(), 0);
  const auto build = BuildCatalogue(dir.path());
  ASSERT_TRUE(build) << EnglishText(build.error());
  ASSERT_EQ(build->files.size(), 1u);
  EXPECT_FALSE(build->files[0].recognised());
  // The file is still catalogued, unrecognised, carrying the system's own reason.
  EXPECT_EQ(EnglishText(*build->files[0].unstamped),
            (dir / "locked.mem").string() + ": cannot open: Permission denied");
  // One file, so its zero stamp is the whole list.
  EXPECT_EQ(build->catalogue.StartTime, std::vector<TimeStamp>{0});
}

}  // namespace
}  // namespace memmerge
