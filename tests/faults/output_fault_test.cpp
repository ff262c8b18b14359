// Faults of the output side, through `memmerge merge` as a user meets them: a missing
// or unwritable output directory, a file size limit and a full file system. Each runs
// in a child process, which may give up rights or set limits that the test program
// keeps.
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <iostream>
#include <set>

#include "export/export_run.h"
#include "fault_fixture.h"
#include "memfile/header_block.h"
#include "merge/data_merge.h"
#include "support/child_process.h"

namespace memmerge::testing {
namespace {

namespace fs = std::filesystem;

constexpr std::int64_t kLargeSamples = 40000;  // a merged file of about 330 kB
constexpr rlim_t kSizeLimit = 64 * 1024;       // room for the small pair's output only
const std::vector<std::uint8_t> kEarlier = {'e', 'a', 'r', 'l', 'i', 'e', 'r'};

std::string Errno(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

// Writes may not grow a file beyond limit; a write that would fails instead of
// ending the process.
std::string LimitFileSize(rlim_t limit) {
  ::signal(SIGXFSZ, SIG_IGN);
  const rlimit size{limit, limit};
  return ::setrlimit(RLIMIT_FSIZE, &size) == 0 ? "" : Errno("setrlimit");
}

// A file system of limit bytes over directory, seen by this process only. Where the
// process may not have its own mount namespace the case is skipped.
std::string MountTinyFileSystem(const fs::path& directory, rlim_t limit) {
  if (::unshare(CLONE_NEWNS) != 0) return "skip: " + Errno("unshare");
  // Without this the mount would show in the namespace the test was started from.
  if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return "skip: " + Errno("mount private");
  const std::string options = "size=" + std::to_string(limit) + ",mode=0777";
  if (::mount("memmerge-test", directory.c_str(), "tmpfs", 0, options.c_str()) != 0) {
    return "skip: " + Errno("mount tmpfs");
  }
  return {};
}

// The output directory as the child sees it, where the parent may not: its names, and
// whether the earlier output is still exactly there and the small pair's is complete.
std::string OutputState(const RunFixture& f) {
  if (!fs::exists(f.out)) return "no directory";
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(f.out)) names.insert(entry.path().filename().string());
  std::string state;
  for (const auto& name : names) state += name + " ";
  state += ReadBytes(f.Output("A1.MEM")) == kEarlier ? "| earlier intact" : "| earlier changed";
  if (fs::exists(f.Output("A2.MEM"))) {
    const std::string merged = CheckMergedOutput(f.Output("A2.MEM"), 4);
    state += " | A2 " + (merged.empty() ? std::string("complete") : merged);
  }
  return state;
}

TEST(OutputFaults, AFailedWriteLosesNothingAndTheRunGoesOn) {
  struct Case {
    const char* name;
    std::function<std::string(RunFixture&)> in_child;  // "" when set, "skip: ..." when it cannot be
    std::string reason;                                // after "<output path>: "; OUT is the directory
    bool small_pair_merges;                            // the fault spares a small output
    std::string state;                                 // OutputState afterwards
  };
  const Case cases[] = {
      {"output directory missing",
       [](RunFixture& f) {
         fs::remove_all(f.out);
         return std::string();
       },
       "output directory OUT does not exist", false, "no directory"},
      {"output directory not writable",
       [](RunFixture& f) {
         fs::permissions(f.out, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                    fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
         return BecomeOrdinaryUser();
       },
       "cannot create a file in OUT: Permission denied", false, "ΣA1.MEM | earlier intact"},
      {"file size limit", [](RunFixture&) { return LimitFileSize(kSizeLimit); }, "write failed: File too large", true,
       "ΣA1.MEM ΣA2.MEM | earlier intact | A2 complete"},
      {"file system full",
       [](RunFixture& f) {
         std::string failure = MountTinyFileSystem(f.out, kSizeLimit);
         if (failure.empty()) WriteBytes(f.Output("A1.MEM"), kEarlier);  // the earlier output, on the full disk
         return failure;
       },
       "write failed: No space left on device", true, "ΣA1.MEM ΣA2.MEM | earlier intact | A2 complete"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RunFixture f;
    f.Add(kMaster, "A1.MEM", "10:00:00", kLargeSamples);
    f.Add(kSlave, "B1.MEM", "10:00:00", kLargeSamples);
    f.Add(kMaster, "A2.MEM", "11:00:00");
    f.Add(kSlave, "B2.MEM", "11:00:00");
    WriteBytes(f.Output("A1.MEM"), kEarlier);
    const auto sources = f.Sources();

    const ChildEnd end = RunInChild([&] {
      if (std::string failure = c.in_child(f); !failure.empty()) return failure;
      const std::string run = RunCommandLineReport(f.MergeArgs(true));
      return run + '\x1f' + OutputState(f);
    });
    std::error_code ignored;
    fs::permissions(f.out, fs::perms::all, ignored);  // so that an ordinary user's test run can clean up
    ASSERT_TRUE(end.exited) << "signal " << end.signal << (end.timed_out ? ", timed out" : "");
    if (end.report.rfind("skip: ", 0) == 0) {
      std::cout << "[  SKIPPED ] " << c.name << ": " << end.report << "\n";
      continue;
    }
    const auto state_at = end.report.rfind('\x1f');
    ASSERT_NE(state_at, std::string::npos) << end.report;
    const CommandLineReport run = ParseCommandLineReport(end.report.substr(0, state_at));
    EXPECT_EQ(end.report.substr(state_at + 1), c.state) << run.out;

    EXPECT_EQ(run.status, 1) << run.err;
    std::string reason = c.reason;
    if (const auto at = reason.find("OUT"); at != std::string::npos) reason.replace(at, 3, f.out.string());
    EXPECT_NE(run.err.find("failed  A1.MEM + B1.MEM: " + f.Output("A1.MEM").string() + ": " + reason + "\n"),
              std::string::npos)
        << run.err;
    // The failed pair's sources stay whole; the small pair merged and its sources went.
    auto expected_sources = sources;
    if (c.small_pair_merges) {
      expected_sources.erase("master/A2.MEM");
      expected_sources.erase("slave/B2.MEM");
    }
    EXPECT_EQ(f.Sources(), expected_sources);
    EXPECT_TRUE(f.PartialFiles().empty());
  }
}

// The merged data is written chunk by chunk while the next is computed: a write that
// fails after some chunks are already in the temporary file still leaves nothing.
TEST(OutputFaults, AWriteThatFailsInAMiddleChunkLeavesNothing) {
  // Two chunks and a half of the merged data section (2 + 2 channels, 8 bytes a row)
  // behind the 20 header blocks, of a record of five chunks.
  const std::int64_t rows_per_chunk = static_cast<std::int64_t>(kMergedChunkBytes) / 8;
  const std::int64_t samples = 5 * rows_per_chunk;
  const rlim_t limit = 20 * kBlockSize + 5 * kMergedChunkBytes / 2;
  struct Case {
    const char* name;
    std::function<std::string(RunFixture&)> in_child;
    std::string reason;
  };
  const Case cases[] = {
      {"file size limit", [&](RunFixture&) { return LimitFileSize(limit); }, "write failed: File too large"},
      {"file system full",
       [&](RunFixture& f) {
         std::string failure = MountTinyFileSystem(f.out, limit);
         if (failure.empty()) WriteBytes(f.Output("A1.MEM"), kEarlier);
         return failure;
       },
       "write failed: No space left on device"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RunFixture f;
    f.Add(kMaster, "A1.MEM", "10:00:00", samples);
    f.Add(kSlave, "B1.MEM", "10:00:00", samples);
    f.Add(kMaster, "A2.MEM", "11:00:00");
    f.Add(kSlave, "B2.MEM", "11:00:00");
    WriteBytes(f.Output("A1.MEM"), kEarlier);
    const auto sources = f.Sources();

    const ChildEnd end = RunInChild([&] {
      if (std::string failure = c.in_child(f); !failure.empty()) return failure;
      const std::string run = RunCommandLineReport(f.MergeArgs(true));
      return run + '\x1f' + OutputState(f);
    });
    ASSERT_TRUE(end.exited) << "signal " << end.signal << (end.timed_out ? ", timed out" : "");
    if (end.report.rfind("skip: ", 0) == 0) {
      std::cout << "[  SKIPPED ] " << c.name << ": " << end.report << "\n";
      continue;
    }
    const auto state_at = end.report.rfind('\x1f');
    ASSERT_NE(state_at, std::string::npos) << end.report;
    const CommandLineReport run = ParseCommandLineReport(end.report.substr(0, state_at));
    EXPECT_EQ(end.report.substr(state_at + 1), "ΣA1.MEM ΣA2.MEM | earlier intact | A2 complete") << run.out;
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(run.err, "failed  A1.MEM + B1.MEM: " + f.Output("A1.MEM").string() + ": " + c.reason + "\n");
    auto expected_sources = sources;
    expected_sources.erase("master/A2.MEM");
    expected_sources.erase("slave/B2.MEM");
    EXPECT_EQ(f.Sources(), expected_sources);
    EXPECT_TRUE(f.PartialFiles().empty());
  }
}

// An export that the disk stops half-way, in every format: the failure names the
// output and the system's reason, and nothing is left of it, an earlier file at the
// output unchanged.
TEST(OutputFaults, AnExportTheDiskStopsLeavesNothing) {
  struct Case {
    const char* name;
    std::function<std::string(const fs::path& out)> in_child;
    std::string reason;
  };
  const Case cases[] = {
      {"file size limit", [](const fs::path&) { return LimitFileSize(kSizeLimit); }, "File too large"},
      {"file system full", [](const fs::path& out) { return MountTinyFileSystem(out, kSizeLimit); },
       "No space left on device"},
  };
  // Compressed HDF5 writes its chunks from the library's cache, some only as the file
  // closes.
  struct Format {
    ExportFormat format;
    bool compress;
  };
  std::vector<Format> formats;
  for (const ExportFormatEntry& format : BuiltInExportFormats()) {
    if (format.make == nullptr) continue;
    formats.push_back({format.format, false});
    if (format.format == ExportFormat::Hdf5) formats.push_back({format.format, true});
  }
  for (const auto& c : cases) {
    for (const Format& format : formats) {
      SCOPED_TRACE(std::string(c.name) + ", " + std::string(EntryOf(BuiltInExportFormats(), format.format).name) +
                   (format.compress ? " compressed" : ""));
      RunFixture f;
      f.Add(kMaster, "A1.MEM", "10:00:00", kLargeSamples);
      const fs::path output = f.out / "earlier";
      const ChildEnd end = RunInChild([&] {
        if (std::string failure = c.in_child(f.out); !failure.empty()) return failure;
        WriteBytes(output, kEarlier);
        ExportObserver quiet;
        ExportRequest request{f.Source(kMaster, "A1.MEM"), output, format.format};
        request.options.compress = format.compress;
        const auto exported = ExportRecording(request, quiet);
        std::string names;
        for (const auto& entry : fs::directory_iterator(f.out)) names += entry.path().filename().string() + " ";
        const bool intact = ReadBytes(output) == kEarlier;
        return (exported ? std::string("exported") : EnglishText(exported.error())) + "\x1f" + names +
               (intact ? "| earlier intact" : "| earlier changed");
      });
      ASSERT_TRUE(end.exited) << "signal " << end.signal << (end.timed_out ? ", timed out" : "");
      if (end.report.rfind("skip: ", 0) == 0) {
        std::cout << "[  SKIPPED ] " << c.name << ": " << end.report << "\n";
        continue;
      }
      const auto state_at = end.report.find('\x1f');
      ASSERT_NE(state_at, std::string::npos) << end.report;
      const std::string failure = end.report.substr(0, state_at);
      const std::string prefix = output.string() + ": ";
      EXPECT_EQ(failure.rfind(prefix, 0), 0u) << failure;
      EXPECT_NE(failure.find(c.reason), std::string::npos) << failure;
      EXPECT_EQ(end.report.substr(state_at + 1), "earlier | earlier intact");
    }
  }
}

}  // namespace
}  // namespace memmerge::testing
