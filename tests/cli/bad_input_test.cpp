// Bad files as a user may meet them, through every command: each is named with the
// reason, a command that could not do its work exits non-zero, nothing crashes and
// nothing is deleted.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "cli_test_support.h"
#include "memfile/header_block.h"
#include "memfile/mem_writer.h"
#include "support/temp_dir.h"

namespace memmerge::cli {
namespace {

namespace fs = std::filesystem;
using memmerge::testing::ReadBytes;
using memmerge::testing::TempDir;
using memmerge::testing::WriteBytes;
using testing::RunMemmerge;

using Bytes = std::vector<std::uint8_t>;

// A valid 8835 recording of 2012-10-06 10:00:00: 2 channels, 4 samples.
Bytes Valid(RecordingSpec spec = {}) {
  // Fixes four samples valued k + c, the sample index plus the channel. Every call with the same
  // spec returns the same bytes, so later checks can compare files against Valid() directly.
  spec.samples = 4;
  spec.value = [](std::int64_t k, int c) { return static_cast<int>(k + c); };
  return *BuildRecording(spec);
}

// The valid recording with one header field Fk replaced by text, NUL-padded to 12 bytes.
Bytes WithField(int k, const std::string& text) {
  Bytes bytes = Valid();
  // Field k starts at byte k * kFieldSize. Shorter text is padded with NUL, and longer text is cut
  // at kFieldSize bytes. As the cases use it, F1 holds the header block count, F6 the total
  // samples, F7 the start date and F10 the samples per division.
  for (std::size_t i = 0; i < kFieldSize; ++i) bytes[k * kFieldSize + i] = i < text.size() ? text[i] : '\0';
  return bytes;
}

Bytes SixteenChannelsCountingThreeBlocks() {
  RecordingSpec spec;
  // Clearing the spec's channels leaves exactly the sixteen added next, in slots 0 to 15.
  spec.channels.clear();
  for (int slot = 0; slot < 16; ++slot) spec.channels.push_back({.slot = slot});
  Bytes bytes = Valid(spec);
  // Bytes 12 and 13 open field F1 when fields are 12 bytes wide. Writing '3' and then NUL makes
  // the header block count read 3, though sixteen channel blocks need a count beyond 16.
  bytes[12] = '3';
  bytes[13] = '\0';
  return bytes;
}

// Pairs one bad file with what each command says of it. An empty string means that command gets
// past the file, and the columns differ because each command stops at a different check.
struct BadFile {
  const char* name;
  Bytes bytes;
  // What `memmerge info` says after "memmerge: PATH: ", or "" when it can show the file.
  std::string info;
  // The catalogue's warning after "memmerge: warning: PATH: ", or "" when it stamps the file.
  std::string catalogue;
  // Why `memmerge merge` fails the file's pair, after "PATH: "; "" when the file pairs with nothing.
  std::string merge;
  // Why `memmerge export` refuses the file, after "memmerge: PATH: "; "" when it exports it.
  std::string export_reason;
};

// The valid recording cut after its first size bytes.
Bytes CutAt(std::size_t size) {
  Bytes bytes = Valid();
  // resize shrinks the valid file and keeps its leading size bytes intact.
  bytes.resize(size);
  return bytes;
}

std::vector<BadFile> BadFiles() {
  Bytes garbage(3000);
  // A fixed byte pattern, the same on every run, that does not begin with a valid signature.
  for (std::size_t i = 0; i < garbage.size(); ++i) garbage[i] = static_cast<std::uint8_t>(i * 131 + 7);
  // The catalogue checks the length against its minimum before the signature. A zero-length file
  // therefore gets this message there, while info and export report the signature.
  const std::string too_short =
      "not a recognised recording: only 0 bytes, fewer than the 108 that identify a recording";
  const std::string header_cut = "file ends inside its header area (";
  // The columns after the bytes are info, catalogue, merge and export. A bad field the catalogue
  // does not need, such as total samples, still lets it stamp the file, so only merge and export
  // fail. A file the catalogue cannot stamp has an empty merge column.
  return {
      {"garbage", garbage, "not a recognised recording: signature \"\\x07\\x8A\" is not \"HW\"",
       "not a recognised recording: signature \"\\x07\\x8A\" is not \"HW\"", "",
       "not a recognised recording: signature \"\\x07\\x8A\" is not \"HW\""},
      {"zero length",
       {},
       "not a recognised recording: signature \"\" is not \"HW\"",
       too_short,
       "",
       "not a recognised recording: signature \"\" is not \"HW\""},
      {"text", Bytes{'h', 'e', 'l', 'l', 'o', '\n'}, "not a recognised recording: signature \"he\" is not \"HW\"",
       "not a recognised recording: only 6 bytes, fewer than the 108 that identify a recording", "",
       "not a recognised recording: signature \"he\" is not \"HW\""},
      {"header block count beyond 16 bits", WithField(1, "99999"),
       "not a recognised recording: header block count \"99999\" does not fit 16 bits",
       "not a recognised recording: header block count \"99999\" does not fit 16 bits", "",
       "not a recognised recording: header block count \"99999\" does not fit 16 bits"},
      {"start date that is no date", WithField(7, "12-13-45"),
       "not a recognised recording: start date \"12-13-45\" is not a valid date",
       "not a recognised recording: start date \"12-13-45\" is not a valid date", "",
       "not a recognised recording: start date \"12-13-45\" is not a valid date"},
      {"total samples beyond 32 bits", WithField(6, "99999999999"),
       "unusable recording: total samples \"99999999999\" is not a count that fits 32 bits", "",
       "unusable recording: total samples \"99999999999\" is not a count that fits 32 bits",
       "unusable recording: total samples \"99999999999\" is not a count that fits 32 bits"},
      {"samples per division beyond a double", WithField(10, "1E999"),
       "unusable recording: field F10 \"1E999\" is not a number that can be held", "",
       "unusable recording: field F10 \"1E999\" is not a number that can be held",
       "unusable recording: field F10 \"1E999\" is not a number that can be held"},
      {"total samples far beyond the file", WithField(6, "2000000000"), "", "",
       "file of 9232 bytes is shorter than its data section, which ends at byte 8000009216",
       "file of 9232 bytes is shorter than its data section, which ends at byte 8000009216"},
      {"negative total samples", WithField(6, "-5"), "", "", "no samples (total samples -5)",
       "no samples (total samples -5)"},
      {"negative header block count", WithField(1, "-3"), "", "",
       "header block count -3 does not lie beyond the last channel block 2",
       "header block count -3 does not lie beyond the last channel block 2"},
      {"header block count beyond the file", WithField(1, "30000"),
       header_cut + "9232 bytes, header area 15360000 bytes)", "",
       header_cut + "9232 bytes, header area 15360000 bytes)", header_cut + "9232 bytes, header area 15360000 bytes)"},
      {"16 active channels, header block count 3", SixteenChannelsCountingThreeBlocks(), "", "",
       "header block count 3 does not lie beyond the last channel block 16",
       "header block count 3 does not lie beyond the last channel block 16"},
      // A file cut inside its header would read as NULs there: an invalid date, no
      // channel, fewer channels, a header that ends before its channels.
      {"cut inside the signature", CutAt(1), "not a recognised recording: signature \"H\" is not \"HW\"",
       "not a recognised recording: only 1 bytes, fewer than the 108 that identify a recording", "",
       "not a recognised recording: signature \"H\" is not \"HW\""},
      {"cut inside the header block count", CutAt(20),
       "not a recognised recording: only 20 bytes, fewer than the 108 that identify a recording",
       "not a recognised recording: only 20 bytes, fewer than the 108 that identify a recording", "",
       "not a recognised recording: only 20 bytes, fewer than the 108 that identify a recording"},
      {"cut inside the start date", CutAt(90), header_cut + "90 bytes, header area 9216 bytes)",
       header_cut + "90 bytes, header area 9216 bytes)", "", header_cut + "90 bytes, header area 9216 bytes)"},
      {"cut inside the header block", CutAt(300), header_cut + "300 bytes, header area 9216 bytes)", "",
       header_cut + "300 bytes, header area 9216 bytes)", header_cut + "300 bytes, header area 9216 bytes)"},
      {"cut inside the second channel block", CutAt(1100), header_cut + "1100 bytes, header area 9216 bytes)", "",
       header_cut + "1100 bytes, header area 9216 bytes)", header_cut + "1100 bytes, header area 9216 bytes)"},
      {"cut one byte before the data section", CutAt(9215), header_cut + "9215 bytes, header area 9216 bytes)", "",
       header_cut + "9215 bytes, header area 9216 bytes)", header_cut + "9215 bytes, header area 9216 bytes)"},
      {"cut where the data section begins", CutAt(9216), "", "",
       "file of 9216 bytes is shorter than its data section, which ends at byte 9232",
       "file of 9216 bytes is shorter than its data section, which ends at byte 9232"},
  };
}

// Info runs on each bad file both plain and with --json, and the file must keep its bytes either
// way.
TEST(BadInput, InfoNamesTheFileAndTheReason) {
  TempDir dir;
  for (const BadFile& bad : BadFiles()) {
    SCOPED_TRACE(bad.name);
    const fs::path path = dir / "A.MEM";
    WriteBytes(path, bad.bytes);
    for (const bool json : {false, true}) {
      std::vector<std::string> args = {"info", path.string()};
      // Inserted at position 1, --json comes right after the command name and before the path.
      if (json) args.insert(args.begin() + 1, "--json");
      const auto run = RunMemmerge(args);
      if (bad.info.empty()) {
        EXPECT_EQ(run.status, kExitOk) << run.err;
        EXPECT_FALSE(run.out.empty());
        continue;
      }
      EXPECT_EQ(run.status, kExitFailure);
      const std::string message = path.string() + ": " + bad.info;
      EXPECT_EQ(run.err, "memmerge: " + message + "\n");
      // With --json standard output says it too, for a script that reads only that.
      if (json) {
        const auto error = nlohmann::json::parse(run.out, nullptr, false);
        EXPECT_EQ(error.value("event", ""), "error") << run.out;
        EXPECT_EQ(error.value("message", ""), message) << run.out;
      } else {
        EXPECT_EQ(run.out, "");
      }
    }
    EXPECT_EQ(ReadBytes(path), bad.bytes);
  }
}

TEST(BadInput, ExportNamesTheFileAndTheReasonAndWritesNothing) {
  for (const BadFile& bad : BadFiles()) {
    SCOPED_TRACE(bad.name);
    // Each file gets a fresh directory, so an A.csv written for a file that exports cannot be
    // taken for output of a later one.
    TempDir dir;
    const fs::path path = dir / "A.MEM";
    WriteBytes(path, bad.bytes);
    const auto run = RunMemmerge({"export", path.string(), "-o", (dir / "A.csv").string()});
    if (bad.export_reason.empty()) {
      EXPECT_EQ(run.status, kExitOk) << run.err;
      continue;
    }
    EXPECT_EQ(run.status, kExitFailure);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "memmerge: " + path.string() + ": " + bad.export_reason + "\n");
    // A refused export leaves no CSV behind, not even an empty or partial one.
    EXPECT_FALSE(fs::exists(dir / "A.csv"));
    EXPECT_EQ(ReadBytes(path), bad.bytes);
  }
}

TEST(BadInput, CatalogueListsEveryFileAndWarnsOfThoseItCannotStamp) {
  for (const BadFile& bad : BadFiles()) {
    SCOPED_TRACE(bad.name);
    TempDir dir;
    WriteBytes(dir / "A.MEM", bad.bytes);
    WriteBytes(dir / "B.MEM", Valid());
    fs::create_directory(dir / "x.mem");  // a directory is no MEM file, whatever its name
    const auto run = RunMemmerge({"catalogue", dir.path().string()});
    // The catalogue exits 0 even when it warns: a file it cannot stamp is still listed.
    EXPECT_EQ(run.status, kExitOk);
    // An unstampable file is listed under the zero time stamp, shown as 1899/12/30 00:00:00, apart
    // from the valid recordings' 2012/10/06 10:00:00.
    const std::string stamp = bad.catalogue.empty() ? "2012/10/06 10:00:00" : "1899/12/30 00:00:00";
    // Each catalogue line is the stamp, a tab and the file name.
    EXPECT_NE(run.out.find(stamp + "\tA.MEM\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("2012/10/06 10:00:00\tB.MEM\n"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("x.mem"), std::string::npos) << run.out;
    EXPECT_EQ(run.err, bad.catalogue.empty()
                           ? ""
                           : "memmerge: warning: " + (dir / "A.MEM").string() + ": " + bad.catalogue + "\n");
  }
}

// The bad file is the master or the slave of the first pair; a good pair follows. With
// deletion asked, only the good pair's sources go.
TEST(BadInput, MergeFailsOnlyTheBadFilesPairAndDeletesNothingOfIt) {
  for (const BadFile& bad : BadFiles()) {
    for (const char* side : {"master", "slave"}) {
      SCOPED_TRACE(std::string(bad.name) + " as " + side);
      TempDir dir;
      for (const char* d : {"master", "slave", "out"}) fs::create_directory(dir / d);
      const fs::path bad_path = dir / side / "A.MEM";
      // The partner is a valid A.MEM on the other side, stamped as the bad file would be. The two
      // form the first pair whenever the bad file can be stamped.
      const fs::path partner = dir / (std::string(side) == "master" ? "slave" : "master") / "A.MEM";
      WriteBytes(bad_path, bad.bytes);
      WriteBytes(partner, Valid());
      RecordingSpec later;
      // B.MEM starts an hour later on both sides, so it forms a second, valid pair apart from A.
      later.start_time = "11:00:00";
      for (const char* d : {"master", "slave"}) WriteBytes(dir / d / "B.MEM", Valid(later));

      // Output names are the prefix followed by the source name, so the outputs land in out as
      // ΣA.MEM and ΣB.MEM.
      const std::string prefix = (dir / "out").string() + "/Σ";
      const auto run = RunMemmerge({"merge", "--master", (dir / "master").string(), "--slave", (dir / "slave").string(),
                                    "--output-prefix", prefix, "--delete-sources"});
      // Whatever happens to A, the good pair must still merge.
      const std::string merged_b = "merged  B.MEM + B.MEM -> " + prefix + "B.MEM (aligned)\n";
      EXPECT_NE(run.out.find(merged_b), std::string::npos) << run.out;
      if (bad.merge.empty()) {
        // Not recognised: it carries the zero time stamp and meets no partner.
        EXPECT_EQ(run.status, kExitOk);
        EXPECT_EQ(run.err, "memmerge: warning: " + bad_path.string() + ": " + bad.catalogue + "\n");
        EXPECT_EQ(run.out.find("failed  "), std::string::npos) << run.out;
      } else {
        // A failed pair makes the run fail. Standard error must then hold exactly the failure line
        // and no catalogue warning, since in every case that fails at merge the catalogue could
        // stamp the file.
        EXPECT_EQ(run.status, kExitFailure);
        // A failure goes to standard error, the merged lines and the summary to standard output.
        EXPECT_EQ(run.err, "failed  A.MEM + A.MEM: " + bad_path.string() + ": " + bad.merge + "\n");
        EXPECT_EQ(run.out.find("failed  "), std::string::npos) << run.out;
      }
      // Neither the bad file nor its partner is deleted or changed, though --delete-sources was
      // given.
      EXPECT_EQ(ReadBytes(bad_path), bad.bytes);
      EXPECT_EQ(ReadBytes(partner), Valid());
      EXPECT_FALSE(fs::exists(dir / "out" / "ΣA.MEM"));
      // The good pair's master source is gone, which shows that deletion did run for the pair that
      // merged.
      EXPECT_FALSE(fs::exists(dir / "master" / "B.MEM"));
      std::size_t left = 0;
      // Counts every entry in out, so a temporary file left by the failed pair would raise the
      // count.
      for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir / "out")) ++left;
      EXPECT_EQ(left, 1u);  // ΣB.MEM, and no temporary file
    }
  }
}

TEST(BadInput, DirectoriesInsteadOfFilesAndFilesInsteadOfDirectories) {
  TempDir dir;
  fs::create_directory(dir / "x.mem");
  WriteBytes(dir / "file.mem", Valid());
  {
    // A directory named like a MEM file is refused at open, with its own reason.
    const auto run = RunMemmerge({"info", (dir / "x.mem").string()});
    EXPECT_EQ(run.status, kExitFailure);
    EXPECT_EQ(run.err, "memmerge: " + (dir / "x.mem").string() + ": cannot open: is a directory\n");
  }
  {
    const auto run = RunMemmerge({"catalogue", (dir / "file.mem").string()});
    EXPECT_EQ(run.status, kExitFailure);
    EXPECT_EQ(run.err, "memmerge: " + (dir / "file.mem").string() + ": cannot list directory: Not a directory\n");
  }
  {
    // A file given where a folder belongs is a usage error rather than a failure, and the message
    // names the file.
    const auto run = RunMemmerge({"merge", "--master", (dir / "file.mem").string(), "--slave", dir.path().string()});
    EXPECT_EQ(run.status, kExitUsage);
    EXPECT_NE(run.err.find("file.mem"), std::string::npos) << run.err;
  }
}

}  // namespace
}  // namespace memmerge::cli
