// A source that changes between the catalogue and the run: the catalogues are built, the
// file is deleted, cut short, replaced or locked away, then the run starts. The pair
// fails naming the file and the reason, nothing of it is deleted or left behind, and
// the next pair still merges.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <functional>

#include "catalogue/catalogue_build.h"
#include "fault_fixture.h"
#include "merge/merge_run.h"
#include "support/child_process.h"

namespace memmerge::testing {
namespace {

namespace fs = std::filesystem;

TEST(SourceFaults, ASourceChangedAfterTheCatalogueFailsOnlyItsPair) {
  struct Case {
    const char* name;
    int side;                                            // whose file of the first pair changes
    std::function<std::string(const fs::path&)> change;  // in the child, after the catalogue
    std::string reason;                                  // after "<path>: "
  };
  const auto remove = [](const fs::path& path) {
    fs::remove(path);
    return std::string();
  };
  const auto replace_by_directory = [](const fs::path& path) {
    fs::remove(path);
    fs::create_directory(path);
    return std::string();
  };
  const Case cases[] = {
      {"master deleted", kMaster, remove, "cannot open: No such file or directory"},
      {"slave deleted", kSlave, remove, "cannot open: No such file or directory"},
      {"master cut inside its data section", kMaster,
       [](const fs::path& path) {
         fs::resize_file(path, 18 * 512 + 5);
         return std::string();
       },
       "file of 9221 bytes is shorter than its data section, which ends at byte 9232"},
      {"slave cut to nothing", kSlave,
       [](const fs::path& path) {
         fs::resize_file(path, 0);
         return std::string();
       },
       "not a recognised recording: signature \"\" is not \"HW\""},
      {"master replaced by a directory", kMaster, replace_by_directory, "cannot open: is a directory"},
      {"slave replaced by a named pipe", kSlave,
       [](const fs::path& path) {
         fs::remove(path);
         return ::mkfifo(path.c_str(), 0666) == 0 ? std::string() : std::string("mkfifo failed");
       },
       "cannot open: not a regular file"},
      {"master replaced by a link to nothing", kMaster,
       [](const fs::path& path) {
         fs::remove(path);
         fs::create_symlink(path.parent_path() / "gone.MEM", path);
         return std::string();
       },
       "cannot open: No such file or directory"},
      {"slave no longer readable", kSlave,
       [](const fs::path& path) {
         fs::permissions(path, fs::perms::none);
         return BecomeOrdinaryUser();
       },
       "cannot open: Permission denied"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RunFixture f;
    f.Add(kMaster, "A1.MEM", "10:00:00");
    f.Add(kSlave, "B1.MEM", "10:00:00");
    f.Add(kMaster, "A2.MEM", "11:00:00");
    f.Add(kSlave, "B2.MEM", "11:00:00");
    const fs::path changed = f.Source(c.side, c.side == kMaster ? "A1.MEM" : "B1.MEM");
    const std::string other = c.side == kMaster ? "slave/B1.MEM" : "master/A1.MEM";
    const auto sources = f.Sources();

    const ChildEnd end = RunInChild([&] {
      std::array<RunSide, 2> sides;
      for (int side : {kMaster, kSlave}) {
        auto build = BuildCatalogue(f.directory[side]);
        if (!build) return EnglishText(build.error());
        sides[side] = RunSide{build->catalogue, f.directory[side]};
      }
      if (std::string failure = c.change(changed); !failure.empty()) return failure;
      MergeSettings settings;
      settings.output_prefix = f.prefix();
      settings.delete_sources = true;
      struct Pairs final : RunObserver {
        std::string text;
        void PairFinished(const PairReport& report) override {
          text += report.master_name +
                  (report.merged() ? " merged\n" : " failed: " + EnglishText(report.outcome.error()) + "\n");
        }
      } pairs;
      RunMerge(settings, sides, pairs);
      return pairs.text;
    });
    ASSERT_TRUE(end.exited) << "signal " << end.signal << (end.timed_out ? ", timed out" : "");
    EXPECT_EQ(end.report, "A1.MEM failed: " + changed.string() + ": " + c.reason + "\nA2.MEM merged\n");

    // The unchanged source of the failed pair is as it was; the merged pair's are gone.
    const auto now = f.Sources();
    EXPECT_EQ(now.count(other), 1u);
    if (now.count(other) == 1) {
      EXPECT_EQ(now.at(other), sources.at(other));
    }
    EXPECT_EQ(now.count("master/A2.MEM") + now.count("slave/B2.MEM"), 0u);
    EXPECT_FALSE(fs::exists(f.Output("A1.MEM")));
    EXPECT_EQ(CheckMergedOutput(f.Output("A2.MEM"), 4), "");
    EXPECT_TRUE(f.PartialFiles().empty());
  }
}

}  // namespace
}  // namespace memmerge::testing
