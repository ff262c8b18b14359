// Windows' own faults through the command line: files other programs hold, read-only
// sources and output names Windows refuses. Each names the file and the reason, and
// nothing is lost.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "base/file_io.h"
#include "cli_test_support.h"
#include "memfile/mem_writer.h"
#include "support/temp_dir.h"

namespace memmerge::cli {
namespace {

namespace fs = std::filesystem;
using memmerge::testing::ReadBytes;
using memmerge::testing::TempDir;
using memmerge::testing::WriteBytes;
using CommandRun = testing::Run;
using testing::RunMemmerge;

using Bytes = std::vector<std::uint8_t>;

// Four samples, with value k + c for sample k on channel c. Each call builds the bytes afresh, so
// SourcesIntact can compare a file with a new copy of what the constructor wrote.
Bytes Valid() {
  RecordingSpec spec;
  spec.samples = 4;
  spec.value = [](std::int64_t k, int c) { return static_cast<int>(k + c); };
  return *BuildRecording(spec);
}

// master/A.MEM and slave/A.MEM of one acquisition, and an output folder.
struct Recordings {
  TempDir dir;
  Recordings() {
    // "out" starts empty, so OutputNames can show that a failed run left nothing behind.
    for (const char* d : {"master", "slave", "out"}) fs::create_directory(dir / d);
    WriteBytes(dir / "master" / "A.MEM", Valid());
    WriteBytes(dir / "slave" / "A.MEM", Valid());
  }
  // make_preferred turns '/' into '\\', so the paths built here match the ones memmerge prints in
  // its messages.
  std::string Path(const char* relative) const { return DisplayPath(dir.path() / fs::path(relative).make_preferred()); }
  CommandRun Merge(const std::string& prefix, bool delete_sources = false) const {
    std::vector<std::string> args = {"merge",       "--master",        Path("master"), "--slave",
                                     Path("slave"), "--output-prefix", prefix};
    if (delete_sources) args.push_back("--delete-sources");
    return RunMemmerge(args);
  }
  bool SourcesIntact() const {
    return ReadBytes(dir / "master" / "A.MEM") == Valid() && ReadBytes(dir / "slave" / "A.MEM") == Valid();
  }
  // Lists only the direct entries of out, so a folder a prefix would create, such as "AUX\\",
  // would also show up here.
  std::set<std::string> OutputNames() const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir / "out")) names.insert(DisplayPath(entry.path().filename()));
    return names;
  }
};

// Opens an existing file with share mode 0, so for as long as the object lives any other open of
// that file fails with a sharing violation. held() reports whether CreateFileW succeeded, and the
// destructor closes the handle.
class HeldFile {
 public:
  explicit HeldFile(const fs::path& path)
      : handle_(::CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr)) {}
  ~HeldFile() {
    if (handle_ != INVALID_HANDLE_VALUE) ::CloseHandle(handle_);
  }
  bool held() const { return handle_ != INVALID_HANDLE_VALUE; }

 private:
  HANDLE handle_;
};

// Held while the run reads the directory: the catalogue cannot read its start time, says
// so, and the file pairs with nothing; nothing is written or deleted.
TEST(WindowsFaults, SourceHeldWithoutSharing) {
  // Each side gets a fresh Recordings, so a run on one side cannot affect the other.
  for (const char* side : {"master", "slave"}) {
    SCOPED_TRACE(side);
    Recordings recordings;
    const std::string held_path = recordings.Path(side) + "\\A.MEM";
    CommandRun run;
    {
      HeldFile other(recordings.dir / side / "A.MEM");
      ASSERT_TRUE(other.held());
      run = recordings.Merge(recordings.Path("out") + "\\", true);
    }
    EXPECT_EQ(run.err, "memmerge: warning: " + held_path + ": cannot open: the file is in use by another program\n");
    // The held file drops out of the pairing, so its partner on the other side has nothing to pair
    // with; --delete-sources then deletes nothing, as SourcesIntact confirms.
    EXPECT_NE(run.out.find("pairs merged: 0"), std::string::npos) << run.out;
    EXPECT_TRUE(recordings.SourcesIntact());
    EXPECT_TRUE(recordings.OutputNames().empty());
  }
}

TEST(WindowsFaults, OutputHeldByAnotherProgram) {
  Recordings recordings;
  // Three bytes that no recording has, so a partial overwrite or a truncated file would show up in
  // the check at the end.
  WriteBytes(recordings.dir / "out" / "A.MEM", {7, 7, 7});
  CommandRun run;
  {
    HeldFile viewer(recordings.dir / "out" / "A.MEM");
    ASSERT_TRUE(viewer.held());
    run = recordings.Merge(recordings.Path("out") + "\\", true);
  }
  // The output could not be replaced, so the pair counts as failed and the whole run returns a
  // failure status.
  EXPECT_EQ(run.status, kExitFailure);
  EXPECT_EQ(run.err, "failed  A.MEM + A.MEM: " + recordings.Path("out") +
                         "\\A.MEM: cannot put the file in place: the file is in use by another program\n");
  EXPECT_EQ(run.out, "pairs merged: 0, master files without partner: 0, pairs failed: 1\n");
  EXPECT_EQ(ReadBytes(recordings.dir / "out" / "A.MEM"), (Bytes{7, 7, 7}));
  EXPECT_EQ(recordings.OutputNames(), std::set<std::string>{"A.MEM"});  // no temporary file left
  EXPECT_TRUE(recordings.SourcesIntact());
}

// Only the master is read-only: the run still succeeds and deletes the slave, and a master that
// cannot be deleted gets only a warning.
TEST(WindowsFaults, ReadOnlySourceWithDeleteSources) {
  Recordings recordings;
  const fs::path master = recordings.dir / "master" / "A.MEM";
  ASSERT_TRUE(::SetFileAttributesW(master.c_str(), FILE_ATTRIBUTE_READONLY));
  const CommandRun run = recordings.Merge(recordings.Path("out") + "\\", true);
  ::SetFileAttributesW(master.c_str(), FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ(run.status, kExitOk);
  EXPECT_EQ(run.err, "memmerge: warning: " + DisplayPath(master) + ": cannot delete: the file is read-only\n");
  EXPECT_NE(run.out.find("deleted " + recordings.Path("slave") + "\\A.MEM"), std::string::npos) << run.out;
  EXPECT_EQ(ReadBytes(master), Valid());
  EXPECT_EQ(recordings.OutputNames(), std::set<std::string>{"A.MEM"});
}

// Each reason quotes the part Windows refuses. For a prefix ending in a backslash that part is the
// folder, as in "AUX"; otherwise it is the whole name, prefix plus "A.MEM", so "NUL.MEM" gives
// "NUL.MEMA.MEM". That name is still a device name because of what comes before its first dot.
TEST(WindowsFaults, OutputPrefixWindowsRefuses) {
  struct Case {
    const char* name;
    std::string prefix;  // after the output folder
    std::string reason;
  };
  const Case cases[] = {
      {"NUL with an extension", "NUL.MEM", "\"NUL.MEMA.MEM\" is the name of a device on Windows"},
      {"con in lower case", "con.", "\"con.A.MEM\" is the name of a device on Windows"},
      {"AUX as a folder", "AUX\\", "\"AUX\" is the name of a device on Windows"},
      {"COM1", "Com1.", "\"Com1.A.MEM\" is the name of a device on Windows"},
      {"LPT1", "lpt1.x", "\"lpt1.xA.MEM\" is the name of a device on Windows"},
      {"less than", "a<", "\"a<A.MEM\" holds '<', which Windows does not allow in a name"},
      {"colon", "a:", "\"a:A.MEM\" holds ':', which Windows does not allow in a name"},
      {"question mark in a folder", "x?\\", "\"x?\" holds '?', which Windows does not allow in a name"},
      {"star", "*", "\"*A.MEM\" holds '*', which Windows does not allow in a name"},
      {"control character", "\x01",
       "\"\x01"
       "A.MEM\" holds control character U+0001, which Windows does not allow in a name"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Recordings recordings;
    const std::string prefix = recordings.Path("out") + "\\" + c.prefix;
    const CommandRun run = recordings.Merge(prefix, true);
    EXPECT_EQ(run.status, kExitFailure);
    EXPECT_EQ(run.err,
              "failed  A.MEM + A.MEM: " + prefix + "A.MEM: cannot create a file of this name: " + c.reason + "\n");
    EXPECT_EQ(run.out, "pairs merged: 0, master files without partner: 0, pairs failed: 1\n");
    // Nothing appears in out, not even the folder that a prefix such as "AUX\\" or "x?\\" would
    // have needed.
    EXPECT_TRUE(recordings.OutputNames().empty());
    EXPECT_TRUE(recordings.SourcesIntact());
  }
}

}  // namespace
}  // namespace memmerge::cli
