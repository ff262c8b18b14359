// The row below the buttons that places the slave by a signal wired to both recorders:
// the settings it gives a run, and what the run's report tells of each pair.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "reference_pair.h"
#include "support/temp_dir.h"
#include "ui/form01.h"
#include "ui/run_report.h"

namespace memmerge::ui::testing {
namespace {

namespace fs = std::filesystem;
using memmerge::testing::BandLimitedNoise;
using memmerge::testing::ReadBytes;
using memmerge::testing::RecorderSetup;
using memmerge::testing::TempDir;
using memmerge::testing::TruePlacement;
using memmerge::testing::WriteReferenceRecording;

// The generated recordings carry the reference on their second channel, ch4.
constexpr int kReferenceEntry = 3;
constexpr double kMasterRate = 1e5;
constexpr double kTrueDelaySamples = 2.5;
constexpr double kTrueDriftPpm = 30;

// Off, the row leaves every setting as a window without it would give, whatever its
// combo boxes show; on, the run measures by the chosen labels with the chosen
// interpolation.
TEST(Form01Alignment, TheRowGivesTheRunItsSettingsOnlyWhenChecked) {
  TempDir dir;
  struct Row {
    const char* name;
    int checked;
    int master_entry, slave_entry, interpolation;
    std::optional<ReferenceLabels> labels;
    Resampling resampling;
  };
  const Row rows[] = {
      {"at start", 0, 0, 0, 0, std::nullopt, Resampling::Linear},
      {"off, other choices", 0, 4, 15, 1, std::nullopt, Resampling::Linear},
      {"on, as at start", 1, 0, 0, 0, ReferenceLabels{"ch1", "ch1"}, Resampling::Linear},
      {"on, band-limited", 1, 4, 15, 1, ReferenceLabels{"ch5", "ch16"}, Resampling::Sinc},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Form01 form(dir.path());
    form.Text4().SetText("2.5");
    form.Check2(3).SetValue(1);
    const MergeSettings before = form.SettingsFromControls();
    form.Combo1(kMasterSide).SetListIndex(row.master_entry);
    form.Combo1(kSlaveSide).SetListIndex(row.slave_entry);
    form.Combo2().SetListIndex(row.interpolation);
    form.Check3().SetValue(row.checked);

    const MergeSettings settings = form.SettingsFromControls();
    EXPECT_EQ(settings.tolerance_seconds, before.tolerance_seconds);
    EXPECT_EQ(settings.output_prefix, before.output_prefix);
    EXPECT_EQ(settings.inverted, before.inverted);
    EXPECT_EQ(settings.delete_sources, before.delete_sources);
    EXPECT_FALSE(settings.correction);
    EXPECT_FALSE(settings.align_on);
    EXPECT_EQ(settings.align_on_labels.has_value(), row.labels.has_value());
    if (settings.align_on_labels && row.labels) {
      EXPECT_EQ(settings.align_on_labels->master, row.labels->master);
      EXPECT_EQ(settings.align_on_labels->slave, row.labels->slave);
    }
    EXPECT_EQ(settings.resampling, row.resampling);
  }
}

TEST(Form01Alignment, TheRowIsLockedWhileARunIsInProgress) {
  TempDir dir;
  fs::create_directories(dir / "m");
  fs::create_directories(dir / "s");
  WriteReferenceRecording(dir / "m" / "A.MEM", RecorderSetup{}, BandLimitedNoise(35000, 1), 20, 2, false, kMasterRate,
                          {});
  WriteReferenceRecording(dir / "s" / "B.MEM", RecorderSetup{}, BandLimitedNoise(35000, 1), 20, 3, true, kMasterRate,
                          {});
  Form01 form(dir.path());
  form.Dir1(0).SetPath(dir / "m");
  form.Dir1(1).SetPath(dir / "s");
  form.Text1().SetText((dir / "out").string());
  std::vector<bool> enabled_during_run;
  Form01::MergeRunHooks hooks;
  hooks.repaint = [&] {
    const std::vector<const Control*> row{&form.Check3(), &form.Combo1(0), &form.Combo1(1), &form.Combo2()};
    for (const Control* control : row) enabled_during_run.push_back(control->enabled());
  };
  form.SetMergeRunHooks(hooks);
  form.Command4().Click();
  EXPECT_EQ(enabled_during_run, std::vector<bool>(4, false));
  EXPECT_TRUE(form.Check3().enabled() && form.Combo1(0).enabled() && form.Combo1(1).enabled() &&
              form.Combo2().enabled());
}

// The master's reference signal; a slave of another seed took an unrelated one.
constexpr unsigned kSharedSignalSeed = 7;

// A master and a slave that took one signal, the slave late and fast by known amounts;
// or, given another seed and placement, a slave of the caller's making.
struct SharedReferencePair {
  TempDir dir;
  explicit SharedReferencePair(unsigned slave_signal_seed = kSharedSignalSeed,
                               TruePlacement slave_placement = {kTrueDelaySamples, kTrueDriftPpm}) {
    for (const char* sub : {"m", "s", "out"}) fs::create_directories(dir / sub);
    WriteReferenceRecording(dir / "m" / "A.MEM", RecorderSetup{}, BandLimitedNoise(35000, kSharedSignalSeed), 30, 11,
                            false, kMasterRate, {});
    WriteReferenceRecording(dir / "s" / "B.MEM", RecorderSetup{}, BandLimitedNoise(35000, slave_signal_seed), 30, 12,
                            true, kMasterRate, slave_placement);
  }
  // The pair in the window, merged into out/ with the given interpolation; the row
  // off when interpolation is empty.
  void Run(Form01& form, const std::string& prefix, std::optional<int> interpolation,
           int master_entry = kReferenceEntry) const {
    form.Dir1(0).SetPath(dir / "m");
    form.Dir1(1).SetPath(dir / "s");
    form.Text1().SetText((dir / "out" / prefix).string());
    form.Combo1(kMasterSide).SetListIndex(master_entry);
    form.Combo1(kSlaveSide).SetListIndex(kReferenceEntry);
    form.Check3().SetValue(interpolation ? 1 : 0);
    form.Combo2().SetListIndex(interpolation.value_or(0));
    form.Command4().Click();
  }
};

struct Figures {
  double delay_samples = 0, delay_seconds = 0, drift_ppm = 0, correlation = 0;
};

// The figures of a report line as the user reads them: the number after each caption.
std::optional<Figures> FiguresOf(const std::string& line) {
  const std::string captions[] = {"A.MEM + B.MEM: 遅れ ", " サンプル (", " 秒)、ドリフト ", " ppm、相関 "};
  double values[4] = {};
  std::size_t at = 0;
  for (int i = 0; i < 4; ++i) {
    if (line.compare(at, captions[i].size(), captions[i]) != 0) return std::nullopt;
    at += captions[i].size();
    const char* start = line.c_str() + at;
    char* end = nullptr;
    values[i] = std::strtod(start, &end);
    if (end == start) return std::nullopt;
    at += static_cast<std::size_t>(end - start);
  }
  if (at != line.size()) return std::nullopt;
  return Figures{values[0], values[1], values[2], values[3]};
}

// Each merged pair's measured delay, drift and correlation reach the report, which the
// window then shows although nothing failed; either interpolation merges the pair by
// them, and a run with the row off merges it as before and reports nothing.
TEST(Form01Alignment, EachMergedPairsFiguresReachTheReport) {
  SharedReferencePair pair;
  struct Row {
    const char* name;
    const char* prefix;
    std::optional<int> interpolation;
  };
  const Row rows[] = {{"off", "off_", std::nullopt}, {"linear", "linear_", 0}, {"band-limited", "sinc_", 1}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Form01 form(pair.dir.path());
    int shown = 0;
    form.SetRunReportHandler([&](const RunReport&) { ++shown; });
    pair.Run(form, row.prefix, row.interpolation);

    EXPECT_EQ(form.last_run_summary().merged, 1);
    EXPECT_TRUE(fs::exists(pair.dir / "out" / (std::string(row.prefix) + "A.MEM")));
    const RunReport& report = form.last_run_report();
    if (!row.interpolation) {
      EXPECT_TRUE(report.empty()) << report.JapaneseText();
      EXPECT_EQ(shown, 0);
      continue;
    }
    EXPECT_EQ(shown, 1);
    ASSERT_EQ(report.lines().size(), 1u) << report.JapaneseText();
    EXPECT_EQ(report.lines()[0].kind, RunReportKind::PairAligned);
    const std::string text = Japanese(report.lines()[0].text);
    const auto figures = FiguresOf(text);
    ASSERT_TRUE(figures) << text;
    EXPECT_NEAR(figures->delay_samples, kTrueDelaySamples, 0.05) << text;
    EXPECT_NEAR(figures->delay_seconds, kTrueDelaySamples / kMasterRate, 0.05 / kMasterRate) << text;
    EXPECT_NEAR(figures->drift_ppm, kTrueDriftPpm, 1.0) << text;
    EXPECT_GT(figures->correlation, 0.9) << text;
    EXPECT_LE(figures->correlation, 1.0) << text;
  }
  // The choice of interpolation reaches the merge: each placement writes other values,
  // and both differ from the slave taken sample for sample.
  const auto off = ReadBytes(pair.dir / "out" / "off_A.MEM");
  const auto linear = ReadBytes(pair.dir / "out" / "linear_A.MEM");
  const auto sinc = ReadBytes(pair.dir / "out" / "sinc_A.MEM");
  EXPECT_NE(off, linear);
  EXPECT_NE(off, sinc);
  EXPECT_NE(linear, sinc);
}

// A pair the reference cannot place is a failed pair, with the reason in Japanese, and
// writes nothing.
TEST(Form01Alignment, APairThatCannotBeMeasuredFailsWithItsReason) {
  struct Row {
    const char* name;
    unsigned slave_seed;  // kSharedSignalSeed: the master's signal
    int master_entry;
    const char* reason;
  };
  const Row rows[] = {
      {"unrelated reference", 99, kReferenceEntry, "B.MEM: 基準チャンネルの相関が "},
      {"label not in the recording", kSharedSignalSeed, 4,
       "A.MEM: チャンネル \"ch5\" はありません (この波形ファイルのチャンネル: ch1, ch4)"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const SharedReferencePair pair(row.slave_seed, {});
    Form01 form(pair.dir.path());
    pair.Run(form, "", 0, row.master_entry);

    EXPECT_EQ(form.last_run_summary().failed, 1);
    const RunReport& report = form.last_run_report();
    ASSERT_EQ(report.lines().size(), 1u) << report.JapaneseText();
    EXPECT_EQ(report.lines()[0].kind, RunReportKind::PairFailed);
    const std::string text = Japanese(report.lines()[0].text);
    EXPECT_TRUE(text.starts_with("合成失敗: A.MEM + B.MEM: ")) << text;
    EXPECT_NE(text.find(row.reason), std::string::npos) << text;
    EXPECT_TRUE(fs::is_empty(pair.dir / "out"));
  }
}

}  // namespace
}  // namespace memmerge::ui::testing
