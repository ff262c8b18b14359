#include <sys/stat.h>

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "cli_test_support.h"
#include "memfile/mem_writer.h"
#include "support/temp_dir.h"

namespace memmerge::cli {
namespace {

namespace fs = std::filesystem;
using memmerge::testing::TempDir;
using testing::RunMemmerge;

// A recording whose first channel steps from 0 up at its trigger point, the others
// carrying sines; amplitude in counts, negative half-waves included.
RecordingSpec Stepped(const std::string& model, int channels, std::int64_t samples, int amplitude = 3000) {
  RecordingSpec spec;
  spec.model = model;
  spec.samples_per_div = "100";
  spec.record_length_div = std::to_string((samples - 1) / 100);
  spec.pretrigger_percent = "20";
  spec.channels.clear();
  for (int c = 0; c < channels; ++c) spec.channels.push_back({.slot = c, .range = c % 2 ? "200mV" : "2V"});
  spec.samples = samples;
  const std::int64_t trigger = (samples - 1) / 5;
  spec.value = [=](std::int64_t k, int c) {
    if (c == 0) return k < trigger ? 0 : amplitude;
    return static_cast<int>(std::lround(amplitude * std::sin(static_cast<double>(k) * c / 50.0)));
  };
  return spec;
}

bool IsTriggerRed(QRgb pixel) { return qRed(pixel) > 150 && qGreen(pixel) < 80 && qBlue(pixel) < 80; }

// The first channel's trace is blue: nothing else in the picture is (the value boxes
// are cyan, the marker red, grid, frame and text grey).
bool IsTrace(QRgb pixel) { return qBlue(pixel) - qRed(pixel) > 60 && qBlue(pixel) - qGreen(pixel) > 60; }

// The column of the trigger marker: the one with the most red in the rows of the strips.
int TriggerColumn(const QImage& image) {
  int best = -1;
  int most = 0;
  for (int x = 0; x < image.width(); ++x) {
    int red = 0;
    for (int y = 60; y < image.height() - 60; ++y) red += IsTriggerRed(image.pixel(x, y)) ? 1 : 0;
    if (red > most) {
      most = red;
      best = x;
    }
  }
  return best;
}

struct TraceRows {
  int top = -1;
  int bottom = -1;
};

TraceRows TraceIn(const QImage& image, int x) {
  TraceRows rows;
  for (int y = 0; y < image.height(); ++y) {
    if (!IsTrace(image.pixel(x, y))) continue;
    if (rows.top < 0) rows.top = y;
    rows.bottom = y;
  }
  return rows;
}

TEST(PlotCommand, EachModelsRecordingBecomesAPictureOfTheRequestedSize) {
  struct Case {
    const char* model;
    int channels;
    std::int64_t samples;
    int width, height;
  };
  const Case cases[] = {
      {"8807", 2, 2001, 1200, 800},  // by columns
      {"8835", 4, 501, 640, 480},    // a line through every sample
      {"8841", 16, 20001, 800, 1000},
      {"MR8880", 3, 5001, 1000, 600},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.model);
    TempDir dir;
    ASSERT_TRUE(WriteRecording(dir / "A0001.MEM", Stepped(c.model, c.channels, c.samples)));
    const fs::path png = dir / "A0001.png";
    const auto run = RunMemmerge({"plot", (dir / "A0001.MEM").string(), "-o", png.string(), "--width",
                                  std::to_string(c.width), "--height", std::to_string(c.height)});
    ASSERT_EQ(run.status, kExitOk) << run.err;
    EXPECT_EQ(run.out,
              "wrote " + png.string() + " (" + std::to_string(c.width) + "x" + std::to_string(c.height) + ")\n");
    const QImage image(QString::fromStdString(png.string()));
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(c.width, c.height));
    EXPECT_GE(TriggerColumn(image), 0);
  }
}

// The value boxes are the window's cyan; the strips have none.
int CyanPixels(const QImage& image) {
  int cyan = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) cyan += image.pixel(x, y) == qRgb(0, 255, 255) ? 1 : 0;
  }
  return cyan;
}

// A narrow picture shows the recording's whole information over the strips, on more
// lines: the same value boxes (each item's and each channel's range) as a wide one,
// none left out.
TEST(PlotCommand, ANarrowPictureWrapsTheHeaderRatherThanLeavingItemsOut) {
  TempDir dir;
  ASSERT_TRUE(WriteRecording(dir / "A0001.MEM", Stepped("8835", 2, 501)));
  int cyan[2] = {};
  for (int i = 0; i < 2; ++i) {
    const int width = i == 0 ? 1600 : 360;
    SCOPED_TRACE(width);
    const fs::path png = dir / ("w" + std::to_string(width) + ".png");
    const auto run = RunMemmerge({"plot", (dir / "A0001.MEM").string(), "-o", png.string(), "--width",
                                  std::to_string(width), "--height", "600"});
    ASSERT_EQ(run.status, kExitOk) << run.err;
    const QImage image(QString::fromStdString(png.string()));
    ASSERT_FALSE(image.isNull());
    cyan[i] = CyanPixels(image);
  }
  ASSERT_GT(cyan[0], 0);
  // The boxes hold the same texts in both; a box left out would take hundreds of pixels.
  EXPECT_NEAR(cyan[1], cyan[0], cyan[0] / 50) << "wide " << cyan[0] << ", narrow " << cyan[1];
}

// What the picture is for: the edge at the trigger point ends on the marker. Drawn by
// min/max columns, the whole rise lies in the marker's column; drawn sample by sample,
// it rises from the sample before, and the trigger sample is the top of the edge.
TEST(PlotCommand, AStepAtTheTriggerIsDrawnOnTheTriggerMarker) {
  struct Case {
    const char* name;
    std::string model;
    std::int64_t samples;
    bool by_columns;
  };
  const Case cases[] = {
      {"sample by sample", "8835", 301, false},
      {"by columns", "8835", 10001, true},
      {"many samples per column, MR8880 words", "MR8880", 400001, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    ASSERT_TRUE(WriteRecording(dir / "S.MEM", Stepped(c.model, 1, c.samples)));
    const auto run = RunMemmerge(
        {"plot", (dir / "S.MEM").string(), "-o", (dir / "S.png").string(), "--width", "900", "--height", "400"});
    ASSERT_EQ(run.status, kExitOk) << run.err;
    const QImage image(QString::fromStdString((dir / "S.png").string()));
    const int x = TriggerColumn(image);
    ASSERT_GT(x, 20);

    const TraceRows before = TraceIn(image, x - 10);
    const TraceRows after = TraceIn(image, x + 10);
    const TraceRows at = TraceIn(image, x);  // seen between the dashes of the marker
    ASSERT_GE(before.top, 0);
    ASSERT_GE(after.top, 0);
    ASSERT_GE(at.top, 0);
    EXPECT_GT(before.top, after.bottom + 50);  // low before, high after
    EXPECT_LE(at.top, after.bottom + 6);       // the marker's column reaches the top
    const TraceRows next = TraceIn(image, x + 1);
    EXPECT_LT(next.bottom - next.top, 6);
    if (c.by_columns) {
      EXPECT_GE(at.bottom, before.top - 6);
      const TraceRows previous = TraceIn(image, x - 1);
      EXPECT_LT(previous.bottom - previous.top, 6);
    }
  }
}

TEST(PlotCommand, WithoutOutputThePictureGoesIntoTheCurrentDirectoryAtTheDefaultSize) {
  TempDir dir;
  fs::create_directories(dir / "card");
  fs::create_directories(dir / "work");
  ASSERT_TRUE(WriteRecording(dir / "card" / "WAVE0001.MEM", Stepped("8835", 2, 1001)));
  const fs::path before = fs::current_path();
  fs::current_path(dir / "work");
  const auto run = RunMemmerge({"plot", (dir / "card" / "WAVE0001.MEM").string()});
  fs::current_path(before);

  ASSERT_EQ(run.status, kExitOk) << run.err;
  EXPECT_EQ(run.out, "wrote WAVE0001.png (1200x800)\n");
  const QImage image(QString::fromStdString((dir / "work" / "WAVE0001.png").string()));
  EXPECT_EQ(image.size(), QSize(1200, 800));
  EXPECT_FALSE(fs::exists(dir / "card" / "WAVE0001.png"));
}

TEST(PlotCommand, AFileThatCannotBeDrawnFailsNamingItAndTheReason) {
  TempDir dir;
  memmerge::testing::WriteBytes(dir / "garbage.mem", std::vector<std::uint8_t>(600, 'x'));
  RecordingSpec short_data = Stepped("8835", 2, 1001);
  short_data.total_samples = "5000";
  ASSERT_TRUE(WriteRecording(dir / "short.mem", short_data));
  // Its data section holds 2 x 1001 words where the header promises 2 x 5000.
  const std::uintmax_t short_size = fs::file_size(dir / "short.mem");
  RecordingSpec no_channel = Stepped("8835", 1, 101);
  no_channel.channels = {{.slot = 0, .off = true}};
  ASSERT_TRUE(WriteRecording(dir / "off.mem", no_channel));
  ASSERT_TRUE(WriteRecording(dir / "good.mem", Stepped("8835", 1, 101)));
  ASSERT_TRUE(WriteRecording(dir / "other.mem", Stepped("8835", 2, 101)));
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0666), 0);

  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string message;
  };
  const std::string out = (dir / "out.png").string();
  const Case cases[] = {
      {"not a recording",
       {"plot", (dir / "garbage.mem").string(), "-o", out},
       (dir / "garbage.mem").string() + ": not a recognised recording: signature \"xx\" is not \"HW\""},
      {"data section past the end",
       {"plot", (dir / "short.mem").string(), "-o", out},
       (dir / "short.mem").string() + ": file of " + std::to_string(short_size) +
           " bytes is shorter than its data section, which ends at byte " +
           std::to_string(short_size + 2 * 2 * (5000 - 1001))},
      {"no active channel",
       {"plot", (dir / "off.mem").string(), "-o", out},
       (dir / "off.mem").string() + ": no active analog channel"},
      {"no such file", {"plot", (dir / "none.mem").string(), "-o", out}, (dir / "none.mem").string() + ": "},
      {"a directory", {"plot", dir.path().string(), "-o", out}, dir.path().string() + ": "},
      {"picture over the recording",
       {"plot", (dir / "good.mem").string(), "-o", (dir / "." / "good.mem").string()},
       (dir / "." / "good.mem").string() + ": is the recording itself"},
      {"picture over another recording",
       {"plot", (dir / "good.mem").string(), "-o", (dir / "other.mem").string()},
       (dir / "other.mem").string() + ": is a MEM recording; name another output"},
      {"picture onto a FIFO",
       {"plot", (dir / "good.mem").string(), "-o", (dir / "fifo").string()},
       (dir / "fifo").string() + ": not a regular file: a FIFO"},
      {"picture cannot be written",
       {"plot", (dir / "good.mem").string(), "-o", (dir / "no" / "such" / "dir.png").string()},
       (dir / "no" / "such" / "dir.png").string()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto run = RunMemmerge(c.args);
    EXPECT_EQ(run.status, kExitFailure);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err.rfind("memmerge: " + c.message, 0), 0u) << run.err;
    EXPECT_FALSE(fs::exists(out));
  }
  EXPECT_EQ(memmerge::testing::ReadBytes(dir / "good.mem"), *BuildRecording(Stepped("8835", 1, 101)));
  EXPECT_EQ(memmerge::testing::ReadBytes(dir / "other.mem"), *BuildRecording(Stepped("8835", 2, 101)));
  EXPECT_TRUE(fs::is_fifo(dir / "fifo"));
}

// The column where most pixels of a colour lie, -1 for none.
int ColumnOf(const QImage& image, QRgb colour) {
  int best = -1;
  int most = 0;
  for (int x = 0; x < image.width(); ++x) {
    int count = 0;
    for (int y = 60; y < image.height() - 60; ++y) count += image.pixel(x, y) == colour ? 1 : 0;
    if (count > most) {
      most = count;
      best = x;
    }
  }
  return best;
}

TEST(PlotCommand, AWindowOfTimeAndTheCursorsAsThePreviewShowsThem) {
  TempDir dir;
  // 100 kHz, the step at sample 2000, time 0.
  ASSERT_TRUE(WriteRecording(dir / "S.MEM", Stepped("8835", 1, 10001)));
  const std::string file = (dir / "S.MEM").string();
  const std::string png = (dir / "S.png").string();
  const auto run = RunMemmerge({"plot", file, "-o", png, "--width", "900", "--height", "400", "--from=-0.001", "--to",
                                "0.001", "--cursors", "-0.0005,0.00075"});
  ASSERT_EQ(run.status, kExitOk) << run.err;
  const QImage image(QString::fromStdString(png));
  // The window of 2 ms around the trigger fills the plot: the trigger in its middle, A
  // a quarter of the way, B seven eighths.
  const int trigger = TriggerColumn(image);
  const int a = ColumnOf(image, qRgb(0, 150, 220));
  const int b = ColumnOf(image, qRgb(230, 120, 0));
  ASSERT_GT(a, 0);
  ASSERT_GT(b, 0);
  const double plot_width = 4.0 * (trigger - a);
  EXPECT_NEAR(b - trigger, plot_width * 0.375, 3);
  EXPECT_GT(plot_width, 600);

  const auto outside = RunMemmerge({"plot", file, "-o", png + "2", "--from", "0.5", "--to", "0.6"});
  EXPECT_EQ(outside.status, kExitFailure);
  EXPECT_NE(outside.err.find("no sample lies from 0.5 s to 0.6 s"), std::string::npos) << outside.err;
  EXPECT_FALSE(fs::exists(png + "2"));
}

TEST(PlotCommand, AWrongCommandLineIsAUsageError) {
  TempDir dir;
  ASSERT_TRUE(WriteRecording(dir / "A.MEM", Stepped("8835", 1, 101)));
  const std::string file = (dir / "A.MEM").string();
  const std::vector<std::vector<std::string>> cases = {
      {"plot"},
      {"plot", file, "--width", "10"},
      {"plot", file, "--height", "20000"},
      {"plot", file, "--width", "wide"},
      {"plot", file, "-o"},
      // Values that mean nothing, or something else than they seem to.
      {"plot", file, "-o", ""},
      {"plot", file, "-o", "-"},
      {"plot", file, "--width", "0x400"},
      {"plot", file, "--width", " 800"},
      {"plot", file, "--height", "8e2"},
      {"plot", file, "--height", ""},
      {"plot", file, "--from", "soon"},
      {"plot", file, "--cursors", "0.001"},
      {"plot", file, "--cursors", "0.001,later"},
  };
  for (const auto& args : cases) {
    SCOPED_TRACE(::testing::PrintToString(args));
    const auto run = RunMemmerge(args);
    EXPECT_EQ(run.status, kExitUsage) << args.size();
    EXPECT_NE(run.err.find("Run with --help"), std::string::npos) << run.err;
    if (args.size() == 4 && args[2].rfind("--", 0) == 0) {
      EXPECT_NE(run.err.find(args[2] + ": "), std::string::npos) << run.err;
    }
  }
  EXPECT_FALSE(fs::exists(dir / "A.png"));
  EXPECT_FALSE(fs::exists(dir / "-"));
  EXPECT_FALSE(fs::exists("-"));
}

// A leading 0 is a decimal number, not C's octal: 0400 is 400 pixels, not 256.
TEST(PlotCommand, ALeadingZeroIsStillDecimal) {
  TempDir dir;
  ASSERT_TRUE(WriteRecording(dir / "A.MEM", Stepped("8835", 1, 101)));
  const fs::path png = dir / "A.png";
  const auto run = RunMemmerge({"plot", (dir / "A.MEM").string(), "-o", png.string(), "--width", "0400"});
  EXPECT_EQ(run.status, kExitOk) << run.err;
  EXPECT_EQ(run.out, "wrote " + png.string() + " (400x800)\n");
  EXPECT_EQ(QImage(QString::fromStdString(png.string())).width(), 400);
}

// Two channels in one strip: a picture with one strip fewer; a form that is not two of the
// recording's labels is a usage error that writes nothing.
TEST(PlotCommand, OverlayDrawsTwoChannelsInOneStripOrIsRefused) {
  TempDir dir;
  ASSERT_TRUE(WriteRecording(dir / "A.MEM", Stepped("8835", 3, 101)));
  const std::string file = (dir / "A.MEM").string();
  const std::string plain = (dir / "plain.png").string();
  const std::string overlaid = (dir / "overlaid.png").string();
  ASSERT_EQ(RunMemmerge({"plot", file, "-o", plain}).status, kExitOk);
  const auto run = RunMemmerge({"plot", file, "-o", overlaid, "--overlay", "ch1,ch3"});
  ASSERT_EQ(run.status, kExitOk) << run.err;
  EXPECT_NE(QImage(QString::fromStdString(plain)), QImage(QString::fromStdString(overlaid)));
  // Labels are read as --channels reads them: blanks around each do not count.
  const std::string spaced = (dir / "spaced.png").string();
  ASSERT_EQ(RunMemmerge({"plot", file, "-o", spaced, "--overlay", "ch1, ch3"}).status, kExitOk);
  EXPECT_EQ(QImage(QString::fromStdString(spaced)), QImage(QString::fromStdString(overlaid)));

  const struct {
    const char* overlay;
    const char* says;
  } refused[] = {
      {"ch1", "give two channel labels as CHA,CHB"},
      {"ch1,ch2,ch3", "give two channel labels as CHA,CHB"},
      {"ch1,ch9", "ch9"},
      {"ch1,ch1", "ch1"},
      {"ch1,", "holds an empty item"},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.overlay);
    const std::string png = (dir / "refused.png").string();
    const auto refusal = RunMemmerge({"plot", file, "-o", png, "--overlay", c.overlay});
    EXPECT_EQ(refusal.status, kExitUsage);
    EXPECT_NE(refusal.err.find(c.says), std::string::npos) << refusal.err;
    EXPECT_FALSE(fs::exists(png));
  }
}

}  // namespace
}  // namespace memmerge::cli
