// How the program itself ends when something outside stops it: a signal while it writes,
// a file size limit, a standard output that is full or whose reader is gone, and the
// clean-up of the HDF5 and matio libraries at exit after a failed write. Each runs
// memmerge (or an export) in a process of its own, which ends as a user's would.
#include <signal.h>
#include <sys/resource.h>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "export/export_format.h"
#include "export/export_run.h"
#include "fault_fixture.h"
#include "program_run.h"
#include "support/child_process.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>

// A MAT 7.3 file whose write failed is given up by matio half closed, and HDF5, whose own
// clean-up at exit must stay off (it crashes on such a file), keeps the memory of its
// caches for it to the end of the process. That memory is the library's alone; the
// children below end through exit, where the leak check would count it.
extern "C" const char* __lsan_default_suppressions() { return "leak:libhdf5_serial.so\n"; }
#endif

namespace memmerge::testing {
namespace {

namespace fs = std::filesystem;

const std::vector<std::uint8_t> kEarlier = {'e', 'a', 'r', 'l', 'i', 'e', 'r'};
constexpr std::int64_t kHugeSamples = 4'000'000;  // a merged file of 32 MB: long enough to be caught writing
constexpr std::int64_t kLargeSamples = 40'000;    // a merged file of about 330 kB
constexpr rlim_t kSizeLimit = 64 * 1024;          // room for a small pair's output only

bool Available(ExportFormat format) { return EntryOf(BuiltInExportFormats(), format).make != nullptr; }

std::string InterruptedLine(const fs::path& target) {
  return "interrupted: " + target.string() + " was not finished; its partial file is removed\n";
}

// Whether target's partial file is there.
bool Writing(const RunFixture& f, const fs::path& target) {
  const std::string prefix = "." + target.filename().string();
  for (const fs::path& partial : f.PartialFiles()) {
    if (partial.filename().string().rfind(prefix, 0) == 0) return true;
  }
  return false;
}

// Waits until the program writes target, then stops it there, so that the signal comes
// while the file is being written whatever the machine's speed. False when the program
// ended or finished the file first.
bool StopWhileWriting(const Program& program, const RunFixture& f, const fs::path& target) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < deadline) {
    if (Writing(f, target)) {
      program.Signal(SIGSTOP);
      if (Writing(f, target)) return true;
      program.Signal(SIGCONT);
    }
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return false;
}

TEST(ProcessEnd, AnInterruptionRemovesWhatIsBeingWrittenAndKeepsTheRest) {
  struct Case {
    const char* name;
    int signal;
    int status;
    // The command, over a fixture whose huge pair A2 + B2 is written after the small
    // A1 + B1, and the file it is interrupted writing.
    std::vector<std::string> (*args)(const RunFixture& f);
    fs::path (*target)(const RunFixture& f);
  };
  const auto merge = [](const RunFixture& f) { return f.MergeArgs(true); };
  const auto merged = [](const RunFixture& f) { return f.Output("A2.MEM"); };
  const auto export_csv = [](const RunFixture& f) {
    return std::vector<std::string>{"export", f.Source(kMaster, "A2.MEM").string(), "-o", (f.out / "A2.csv").string()};
  };
  const auto exported_csv = [](const RunFixture& f) { return f.out / "A2.csv"; };
  const auto export_h5 = [](const RunFixture& f) {
    return std::vector<std::string>{"export", f.Source(kMaster, "A2.MEM").string(), "-o", (f.out / "A2.h5").string()};
  };
  const auto exported_h5 = [](const RunFixture& f) { return f.out / "A2.h5"; };
  std::vector<Case> cases = {
      {"merge, Ctrl-C", SIGINT, 130, merge, merged},
      {"merge, terminated", SIGTERM, 143, merge, merged},
      {"merge, terminal closed", SIGHUP, 129, merge, merged},
      {"export to CSV, terminated", SIGTERM, 143, export_csv, exported_csv},
  };
  if (Available(ExportFormat::Hdf5)) {
    cases.push_back({"export to HDF5, Ctrl-C", SIGINT, 130, export_h5, exported_h5});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunFixture f;
    f.Add(kMaster, "A1.MEM", "10:00:00");
    f.Add(kSlave, "B1.MEM", "10:00:00");
    f.Add(kMaster, "A2.MEM", "11:00:00", kHugeSamples);
    f.Add(kSlave, "B2.MEM", "11:00:00", kHugeSamples);
    const fs::path target = c.target(f);
    WriteBytes(target, kEarlier);
    const auto sources = f.Sources();

    Program program({c.args(f)});
    ASSERT_TRUE(StopWhileWriting(program, f, target)) << "never caught writing";
    program.Signal(c.signal);
    program.Signal(SIGCONT);
    const ProgramEnd end = program.Wait();

    ASSERT_TRUE(end.exited) << "signal " << end.signal << (end.timed_out ? ", timed out" : "");
    EXPECT_EQ(end.status, c.status);
    EXPECT_EQ(end.err, InterruptedLine(target));
    EXPECT_TRUE(f.PartialFiles().empty());
    EXPECT_EQ(ReadBytes(target), kEarlier);
    if (c.args == +merge) {
      // The pair before was complete, and its sources went as asked; the interrupted
      // pair's stay.
      EXPECT_EQ(CheckMergedOutput(f.Output("A1.MEM"), 4), "");
      auto expected = sources;
      expected.erase("master/A1.MEM");
      expected.erase("slave/B1.MEM");
      EXPECT_EQ(f.Sources(), expected);
    } else {
      EXPECT_EQ(f.Sources(), sources);
    }
  }
}

// A file size limit fails the write of one output, not the process: that pair fails with
// the reason, nothing of it stays, the run goes on with the others and ends with the
// summary and status 1.
TEST(ProcessEnd, AFileSizeLimitFailsOnePairAndTheRunGoesOn) {
  RunFixture f;
  f.Add(kMaster, "A1.MEM", "10:00:00", kLargeSamples);
  f.Add(kSlave, "B1.MEM", "10:00:00", kLargeSamples);
  f.Add(kMaster, "A2.MEM", "11:00:00");
  f.Add(kSlave, "B2.MEM", "11:00:00");
  f.Add(kMaster, "A3.MEM", "12:00:00");
  f.Add(kSlave, "B3.MEM", "12:00:00");
  const auto sources = f.Sources();

  Launch launch{f.MergeArgs(false)};
  launch.file_size_limit = kSizeLimit;
  const ProgramEnd end = RunProgram(launch);

  ASSERT_TRUE(end.exited) << "signal " << end.signal;
  EXPECT_EQ(end.status, 1);
  EXPECT_EQ(end.err, "failed  A1.MEM + B1.MEM: " + f.Output("A1.MEM").string() + ": write failed: File too large\n");
  EXPECT_NE(end.out.find("merged  A2.MEM + B2.MEM"), std::string::npos) << end.out;
  EXPECT_NE(end.out.find("merged  A3.MEM + B3.MEM"), std::string::npos) << end.out;
  EXPECT_NE(end.out.find("pairs merged: 2, master files without partner: 0, pairs failed: 1\n"), std::string::npos)
      << end.out;
  EXPECT_FALSE(fs::exists(f.Output("A1.MEM")));
  EXPECT_EQ(CheckMergedOutput(f.Output("A3.MEM"), 4), "");
  EXPECT_TRUE(f.PartialFiles().empty());
  EXPECT_EQ(f.Sources(), sources);
}

// The same for an export, in every format: the process ends by itself (no signal, no
// crash of a library's clean-up), status 1, the reason named, nothing left.
TEST(ProcessEnd, AFileSizeLimitFailsAnExportInEveryFormat) {
  for (const ExportFormatEntry& format : BuiltInExportFormats()) {
    if (format.make == nullptr) continue;
    SCOPED_TRACE(std::string(format.name));
    RunFixture f;
    f.Add(kMaster, "A1.MEM", "10:00:00", kLargeSamples);
    const fs::path output = f.out / ("A1." + std::string(format.extension).substr(1));
    Launch launch{
        {"export", f.Source(kMaster, "A1.MEM").string(), "-o", output.string(), "--format", std::string(format.name)}};
    launch.file_size_limit = kSizeLimit;
    const ProgramEnd end = RunProgram(launch);
    ASSERT_TRUE(end.exited) << "signal " << end.signal;
    EXPECT_EQ(end.status, 1);
    EXPECT_EQ(end.err.rfind("memmerge: " + output.string() + ": ", 0), 0u) << end.err;
    EXPECT_NE(end.err.find("File too large"), std::string::npos) << end.err;
    EXPECT_EQ(end.out, "");
    EXPECT_TRUE(fs::is_empty(f.out));
  }
}

// HDF5 and matio close their files at the process's exit; a file whose last writes
// failed must not be left to them. A process that exports twice, each export failing,
// then ends normally, as the window does when it is closed.
TEST(ProcessEnd, AProcessWhoseLibraryWritesFailedEndsNormally) {
  struct Case {
    const char* name;
    ExportFormat format;
    std::uint64_t mat_v5_limit_bytes;
    bool compress = false;
  };
  std::vector<Case> cases;
  if (Available(ExportFormat::Hdf5)) {
    cases.push_back({"HDF5", ExportFormat::Hdf5, 0});
    cases.push_back({"HDF5 compressed", ExportFormat::Hdf5, 0, true});
  }
  if (Available(ExportFormat::Mat)) {
    cases.push_back({"MAT 7.3", ExportFormat::Mat, 1024});
    cases.push_back({"MAT 5", ExportFormat::Mat, SinkOptions().mat_v5_limit_bytes});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunFixture f;
    f.Add(kMaster, "A1.MEM", "10:00:00", kLargeSamples);
    const ChildEnd end = RunInChild(
        [&] {
          ::signal(SIGXFSZ, SIG_IGN);
          const rlimit size{kSizeLimit, kSizeLimit};
          ::setrlimit(RLIMIT_FSIZE, &size);
          std::string report;
          for (const char* name : {"first", "second"}) {
            ExportRequest request{f.Source(kMaster, "A1.MEM"), f.out / name, c.format};
            request.options.mat_v5_limit_bytes = c.mat_v5_limit_bytes;
            request.options.compress = c.compress;
            ExportObserver quiet;
            const auto exported = ExportRecording(request, quiet);
            report += exported ? std::string("exported\n") : EnglishText(exported.error()) + "\n";
          }
          for (const auto& entry : fs::directory_iterator(f.out)) report += entry.path().filename().string() + "\n";
          return report;
        },
        std::chrono::seconds(120), ChildExit::Normally);
    ASSERT_TRUE(end.exited) << "signal " << end.signal << (end.timed_out ? ", timed out" : "");
    EXPECT_EQ(end.exit_status, 0);
    for (const char* name : {"first", "second"}) {
      const std::string line = (f.out / name).string() + ": ";
      EXPECT_NE(end.report.find(line), std::string::npos) << end.report;
    }
    EXPECT_EQ(end.report.find("exported"), std::string::npos) << end.report;
    EXPECT_NE(end.report.find("File too large"), std::string::npos) << end.report;
    EXPECT_TRUE(fs::is_empty(f.out)) << end.report;
  }
}

// What a command prints is part of what it did. Into a full device: status 1 and the
// reason. Into a pipe whose reader is gone: the command stops at once, quietly, with the
// status of a tool that SIGPIPE ended (141), leaving nothing half-written.
TEST(ProcessEnd, AStandardOutputThatFailsFailsTheCommand) {
  struct Case {
    const char* name;
    bool merge;  // else catalogue of the master directory
    bool full;   // else a pipe without reader
    int status;
    const char* err;
  };
  const Case cases[] = {
      {"catalogue into /dev/full", false, true, 1, "memmerge: standard output: No space left on device\n"},
      {"merge into /dev/full", true, true, 1, "memmerge: standard output: No space left on device\n"},
      {"catalogue into a closed pipe", false, false, 141, ""},
      {"merge into a closed pipe", true, false, 141, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunFixture f;
    f.Add(kMaster, "A1.MEM", "10:00:00");
    f.Add(kSlave, "B1.MEM", "10:00:00");
    f.Add(kMaster, "A2.MEM", "11:00:00");
    f.Add(kSlave, "B2.MEM", "11:00:00");
    Launch launch{c.merge ? f.MergeArgs(false) : std::vector<std::string>{"catalogue", f.directory[kMaster].string()}};
    if (c.full) launch.out_file = "/dev/full";
    launch.out_reader_closed = !c.full;
    const ProgramEnd end = RunProgram(launch);
    ASSERT_TRUE(end.exited) << "signal " << end.signal;
    EXPECT_EQ(end.status, c.status);
    EXPECT_EQ(end.err, c.err);
    EXPECT_TRUE(f.PartialFiles().empty());
    if (c.merge) {
      // The output printed first comes after the first pair is complete.
      EXPECT_EQ(CheckMergedOutput(f.Output("A1.MEM"), 4), "");
    }
  }
}

}  // namespace
}  // namespace memmerge::testing
