/*
 * Tests MeasureAlignment on pairs of generated recordings written into a temporary directory. Each
 * PairCase row gives the master's and slave's recorder settings, the kind of reference signal and
 * the true delay and drift; MeasurePair writes both files and measures them with channel 1 as the
 * reference on each side. The first test holds every row to its own tolerances and the
 * band-limited rows together to an RMS delay error, the second checks drift over a million
 * samples, and the third checks the refusal messages. Seeds advance per row so each pair gets
 * fresh noise.
 */
#include "align/alignment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "reference_pair.h"
#include "support/temp_dir.h"

namespace memmerge {
namespace {

using testing::BandLimitedNoise;
using testing::RecorderSetup;
using testing::SharedSignal;
using testing::SquareWave;
using testing::Step;
using testing::TempDir;
using testing::TruePlacement;
using testing::WriteReferenceRecording;

// The kind of reference written into both recordings; SignalFor turns each into a generator.
enum class Reference { Noise, Square, Step };

// The fields after truth are filled by position in the tables below, so a row that sets snr_db
// must also spell out counts_to_rms and invert_slave.
struct PairCase {
  const char* name;
  RecorderSetup master;
  RecorderSetup slave;
  Reference reference;
  TruePlacement truth;
  double delay_tolerance;      // master samples
  double drift_tolerance;      // ppm
  bool counts_to_rms = false;  // one of the band-limited rows whose errors' RMS is held to 0.01
  bool invert_slave = false;
  double snr_db = 10;  // on either side
};

// The pre-trigger defaults to 10 percent; rows that compare pre-trigger settings pass it.
RecorderSetup Recorder(std::string model, std::string samples_per_div, std::string time_per_div,
                       std::string record_length_div, std::string pretrigger_percent = "10") {
  RecorderSetup setup;
  setup.model = std::move(model);
  setup.samples_per_div = std::move(samples_per_div);
  setup.time_per_div = std::move(time_per_div);
  setup.record_length_div = std::move(record_length_div);
  setup.pretrigger_percent = std::move(pretrigger_percent);
  return setup;
}

// Each signal is scaled to the lower of the two rates so both recorders carry it: a master at 100
// kHz with a slave at 50 kHz gives noise up to 17.5 kHz and a square wave of about 333 Hz.
SharedSignal SignalFor(Reference reference, double lower_rate, unsigned seed) {
  switch (reference) {
    case Reference::Noise:
      return BandLimitedNoise(0.35 * lower_rate, seed);
    case Reference::Square:
      return SquareWave(lower_rate / 150.3, 0.35 * lower_rate);
    case Reference::Step:
      return Step(0.05, 1.0 / lower_rate);
  }
  return {};
}

struct Measured {
  Result<MeasuredAlignment> result;
  TruePlacement truth;
};

// Every call writes to the same two file names, so each row overwrites the previous row's files.
// The master is written with seed + 1 and no placement, the slave with seed + 2 and the row's true
// placement measured in master samples at the master's rate.
Result<MeasuredAlignment> MeasurePair(const TempDir& dir, const PairCase& row, unsigned seed) {
  const double lower_rate = std::min(row.master.rate_hz(), row.slave.rate_hz());
  const SharedSignal signal = SignalFor(row.reference, lower_rate, seed);
  const double master_rate = row.master.rate_hz();
  RecorderSetup slave = row.slave;
  // With this range and the inversion flag, the slave carries the reference with a negative scale.
  if (row.invert_slave) slave.range = "-1V";
  WriteReferenceRecording(dir / "master.mem", row.master, signal, row.snr_db, seed + 1, false, master_rate, {});
  WriteReferenceRecording(dir / "slave.mem", slave, signal, row.snr_db, seed + 2, true, master_rate, row.truth,
                          row.invert_slave);
  return MeasureAlignment(dir / "master.mem", dir / "slave.mem", ReferenceChannels{1, 1});
}

// 640 divisions of 100 samples: 64,001 samples of the master at 100 kHz.
const PairCase kPairs[] = {
    {"same rate, 2.5 late",
     Recorder("8835", "100", "1ms", "640"),
     Recorder("8835", "100", "1ms", "640"),
     Reference::Noise,
     {2.5, 0},
     0.03,
     2,
     true},
    {"same rate, early by a fraction, slow clock",
     Recorder("8835", "100", "1ms", "640"),
     Recorder("8841", "100", "1ms", "640"),
     Reference::Noise,
     {-0.123, -40},
     0.03,
     2,
     true},
    {"slave at half the rate",
     Recorder("8835", "100", "1ms", "640"),
     Recorder("8835", "50", "1ms", "640"),
     Reference::Noise,
     {3.37, 30},
     0.03,
     2,
     true},
    {"slave at twice the rate",
     Recorder("8835", "100", "1ms", "640"),
     Recorder("8835", "200", "1ms", "640"),
     Reference::Noise,
     {1.71, 75},
     0.03,
     2,
     true},
    {"MR8880 master, 8835 slave at half",
     Recorder("MR8880", "100", "1ms", "640"),
     Recorder("8835", "50", "1ms", "640"),
     Reference::Noise,
     {-2.62, 12},
     0.03,
     2,
     true},
    {"8835 master, MR8880 slave at twice",
     Recorder("8835", "100", "2ms", "320"),
     Recorder("MR8880", "100", "1ms", "320"),
     Reference::Noise,
     {4.05, -65},
     0.03,
     2,
     true},
    {"both MR8880",
     Recorder("MR8880", "100", "1ms", "640"),
     Recorder("MR8880", "100", "1ms", "640"),
     Reference::Noise,
     {0.5, 100},
     0.03,
     2,
     true},
    {"slave at two thirds, more pre-trigger",
     Recorder("8835", "300", "1ms", "213", "10"),
     Recorder("8835", "200", "1ms", "213", "25"),
     Reference::Noise,
     {-6.3, 20},
     0.03,
     2,
     true},
    {"far off the trigger alignment",
     Recorder("8835", "100", "1ms", "640"),
     Recorder("8835", "100", "1ms", "640"),
     Reference::Noise,
     {-640.4, 0},
     0.03,
     2,
     true},
    {"4,100 samples",
     Recorder("8835", "100", "1ms", "41"),
     Recorder("8835", "100", "1ms", "41"),
     Reference::Noise,
     {1.25, 0},
     0.03,
     50,
     true},
    {"negative scale on the slave",
     Recorder("8835", "100", "1ms", "640"),
     Recorder("8835", "100", "1ms", "640"),
     Reference::Noise,
     {2.5, 30},
     0.03,
     2,
     true,
     true},
    // A square wave's power lies in its fundamental and a step's in one edge: at 10 dB
    // their noise covers far more of what places them than a broad band's does.
    {"square wave",
     Recorder("8835", "100", "1ms", "640"),
     Recorder("8835", "50", "1ms", "640"),
     Reference::Square,
     {2.5, 30},
     0.1,
     5},
    {"square wave, 30 dB",
     Recorder("8835", "100", "1ms", "640"),
     Recorder("8835", "50", "1ms", "640"),
     Reference::Square,
     {2.5, 30},
     0.03,
     1,
     false,
     false,
     30},
    {"step, 30 dB",
     Recorder("8835", "100", "1ms", "640"),
     Recorder("8835", "100", "1ms", "640"),
     Reference::Step,
     {-1.7, 0},
     0.4,
     0,
     false,
     false,
     30},
    {"step, 50 dB",
     Recorder("8835", "100", "1ms", "640"),
     Recorder("8835", "100", "1ms", "640"),
     Reference::Step,
     {2.5, 0},
     0.05,
     0,
     false,
     false,
     50},
};

// The seed starts at 11 and grows by 7 before each row, so the first row's signal uses 18 and its
// two files 19 and 20.
TEST(MeasureAlignment, FindsDelayAndDriftOfGeneratedPairs) {
  TempDir dir;
  double squares = 0;
  int counted = 0;
  unsigned seed = 11;
  for (const PairCase& row : kPairs) {
    SCOPED_TRACE(row.name);
    const auto measured = MeasurePair(dir, row, seed += 7);
    // A refused row ends the whole test here, since ASSERT returns from the test function.
    ASSERT_TRUE(measured) << EnglishText(measured.error());
    const double delay_error = measured->delay_master_samples - row.truth.delay_master_samples;
    const double drift_error = measured->correction.drift_ppm - row.truth.drift_ppm;
    EXPECT_LE(std::abs(delay_error), row.delay_tolerance);
    EXPECT_LE(std::abs(drift_error), row.drift_tolerance);
    // The delay in seconds times the master's rate must be the delay in master samples, tying the
    // two forms of the result together.
    EXPECT_NEAR(measured->correction.delay_seconds * row.master.rate_hz(), measured->delay_master_samples, 1e-9);
    EXPECT_GT(measured->correlation, 0.7);
    EXPECT_LE(measured->correlation, 1.0);
    // Only marked rows count towards the RMS and the residual limit; the square wave and step rows
    // are held to their own tolerances alone.
    if (row.counts_to_rms) {
      EXPECT_LT(measured->residual_master_samples, 0.05);
      squares += delay_error * delay_error;
      ++counted;
    }
  }
  // Eleven rows are marked, so counted is not zero here, and their RMS delay error must stay
  // within 0.01 master samples, tighter than the 0.03 each row allows.
  EXPECT_LE(std::sqrt(squares / counted), 0.01);
}

// The drift shows over a long record: a million samples of the master, the slave at half
// its rate, a clock fast and one slow.
TEST(MeasureAlignment, FindsDriftOverAMillionSamples) {
  TempDir dir;
  // 10,000 divisions of 100 samples give a million master samples and half a million slave
  // samples; 0.05 is the drift tolerance in ppm, and the fields after it keep their defaults.
  const PairCase rows[] = {
      {"fast slave clock",
       Recorder("8835", "100", "1ms", "10000"),
       Recorder("8841", "50", "1ms", "10000"),
       Reference::Noise,
       {2.5, 30},
       0.03,
       0.05},
      {"slow slave clock",
       Recorder("8835", "100", "1ms", "10000"),
       Recorder("8835", "50", "1ms", "10000"),
       Reference::Noise,
       {-1.38, -80},
       0.03,
       0.05},
  };
  unsigned seed = 3;
  for (const PairCase& row : rows) {
    SCOPED_TRACE(row.name);
    const auto measured = MeasurePair(dir, row, seed += 5);
    ASSERT_TRUE(measured) << EnglishText(measured.error());
    EXPECT_NEAR(measured->delay_master_samples, row.truth.delay_master_samples, row.delay_tolerance);
    EXPECT_NEAR(measured->correction.drift_ppm, row.truth.drift_ppm, row.drift_tolerance);
  }
}

// What cannot be measured is refused with the reason and no figures: a reference that
// does not carry the same signal, records that share too little, a channel not there.
TEST(MeasureAlignment, RefusesWhatCannotBeMeasured) {
  TempDir dir;
  const RecorderSetup recorder = Recorder("8835", "100", "1ms", "640");
  // The master and the unrelated slave use different noise seeds, 1 and 3, so they share no
  // signal; the short slave uses seed 1 like the master.
  WriteReferenceRecording(dir / "master.mem", recorder, BandLimitedNoise(35000, 1), 10, 2, false, 1e5, {});
  WriteReferenceRecording(dir / "unrelated.mem", recorder, BandLimitedNoise(35000, 3), 10, 4, true, 1e5, {});
  // Five divisions of 100 samples with no pre-trigger give the 501 samples the message below
  // names.
  const RecorderSetup short_record = Recorder("8835", "100", "1ms", "5", "0");
  WriteReferenceRecording(dir / "short.mem", short_record, BandLimitedNoise(35000, 1), 10, 5, true, 1e5, {});
  struct Case {
    const char* name;
    const char* slave;
    int slave_channel;
    const char* message;
  };
  const Case cases[] = {
      {"unrelated reference", "unrelated.mem", 1, "correlate at 0.0"},
      {"too few shared samples", "short.mem", 1, "the records share 501 samples, too few"},
      {"no such channel", "unrelated.mem", 2, "no reference channel at position 3; the recording has 2 channels"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto measured = MeasureAlignment(dir / "master.mem", dir / c.slave, ReferenceChannels{1, c.slave_channel});
    ASSERT_FALSE(measured);
    EXPECT_NE(EnglishText(measured.error()).find(c.message), std::string::npos) << EnglishText(measured.error());
  }
  // The unrelated pair asked again on channel 1 must also name the 0.300 threshold that its
  // correlation falls below.
  const auto weak = MeasureAlignment(dir / "master.mem", dir / "unrelated.mem", ReferenceChannels{1, 1});
  ASSERT_FALSE(weak);
  EXPECT_NE(EnglishText(weak.error()).find("too weak to trust (below 0.300)"), std::string::npos);
}

}  // namespace
}  // namespace memmerge
