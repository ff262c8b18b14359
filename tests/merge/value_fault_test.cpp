/*
 * Tests how a value fault becomes an error message and which of several faults is kept. FaultError
 * turns a fault, the slave file, the target word format and a scale factor into a ValueLimit error
 * whose text starts with the slave file's path; channels print one higher than stored, so channel
 * 0 reads "channel 1". FirstFault starts from the check run first and keeps, among offered faults,
 * the one the whole-record merge would have met first. ToError then names master.mem or slave.mem
 * by the kept fault's check.
 */
#include "merge/value_fault.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "merge_fixture.h"

namespace memmerge::testing {
namespace {

using detail::Check;
using detail::Fault;
using detail::FaultError;
using detail::FirstFault;

TEST(FaultError, NamesTheFileTheChannelThePlaceAndTheValue) {
  // Both recordings hold a single sample; only the slave file's path reaches the message.
  OpenPair open(Recording("MR8880", {{0}}), Recording("8835", {{0}}));
  struct Case {
    Fault fault;
    WordFormat target;
    float factor;
    const char* message_end;
  };
  // The two Unencodable cases show the range each target gives: 24576 is one above the MR8880
  // word's -8192..24575, and 32768 is one above a 16-bit word. The ScaledTooLarge case prints the
  // factor 4 it multiplies by. The flagged DifferenceTooLarge case speaks of a master sample and
  // quotes both neighbouring values.
  const Case cases[] = {
      {{Fault::Undecodable, 0, 3, 0, 0, {0x80, 0x01}},
       WordFormat::Signed16,
       1.0f,
       "channel 1 sample 3: word 0x8001 is not an MR8880 sample word"},
      {{Fault::CannotNegate, 2, 0}, WordFormat::Signed16, 1.0f, "channel 3 sample 0: value -32768 cannot be inverted"},
      {{Fault::Unencodable, 0, 7, 24576},
       WordFormat::Offset8192,
       1.0f,
       "channel 1 sample 7: value 24576 does not fit a MR8880 sample word (-8192..24575)"},
      {{Fault::Unencodable, 0, 7, 32768},
       WordFormat::Signed16,
       1.0f,
       "channel 1 sample 7: value 32768 does not fit a 16-bit sample word"},
      {{Fault::ScaledTooLarge, 1, 2, 10000},
       WordFormat::Offset8192,
       4.0f,
       "channel 2 sample 2: value 10000 times 4 does not fit 16 bits"},
      {{Fault::DifferenceTooLarge, 0, 5, -32768, 32767, {}, true},
       WordFormat::Signed16,
       1.0f,
       "channel 1 at master sample 5: difference -32768 - 32767 of neighbouring slave values does not fit 16 bits"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message_end);
    // Always the slave file: the expected text starts with slave.mem's path.
    const Error error = FaultError(c.fault, open.slave_file, c.target, c.factor);
    EXPECT_EQ(error.kind, ErrorKind::ValueLimit);
    EXPECT_EQ(EnglishText(error), (open.pair.dir() / "slave.mem").string() + ": " + c.message_end);
  }
}

// The whole-record merge ran its checks one after the other over the whole record, so
// an earlier check's fault comes first wherever it lies; within a check sample by
// sample, but the aligned slave's channel by channel.
TEST(FirstFault, KeepsTheFaultTheWholeRecordMeetsFirst) {
  struct Offer {
    Check check;
    std::int64_t channel;
    std::int64_t sample;
  };
  struct Case {
    const char* name;
    Check first_check;
    std::vector<Offer> offers;
    bool settled;
    const char* kept;  // the file named and the place
  };
  // With SlaveValues first, a slave value beats everything and the master's inversion beats
  // interpolation. With MasterInversion first, AlignedSlave faults rank channel before sample. In
  // every case here, settled is true just when the kept fault comes from the first check.
  const Case cases[] = {
      {"resampling: the master's inversion before the interpolation",
       Check::SlaveValues,
       {{Check::Interpolation, 0, 2}, {Check::MasterInversion, 0, 5}},
       false,
       "master.mem: channel 1 sample 5"},
      {"resampling: a slave value before anything, and settled",
       Check::SlaveValues,
       {{Check::Interpolation, 0, 2}, {Check::SlaveValues, 0, 9}, {Check::MasterInversion, 0, 1}},
       true,
       "slave.mem: channel 1 sample 9"},
      {"aligned: the slave's first channel before its second",
       Check::MasterInversion,
       {{Check::AlignedSlave, 1, 0}, {Check::AlignedSlave, 0, 7}},
       false,
       "slave.mem: channel 1 sample 7"},
      {"aligned: the master's inversion settles",
       Check::MasterInversion,
       {{Check::AlignedSlave, 0, 0}, {Check::MasterInversion, 1, 3}},
       true,
       "master.mem: channel 2 sample 3"},
      {"within a check: the earlier sample, then the lower channel",
       Check::SlaveValues,
       {{Check::Interpolation, 1, 4}, {Check::Interpolation, 0, 4}, {Check::Interpolation, 2, 6}},
       false,
       "slave.mem: channel 1 sample 4"},
      {"the same place again keeps the first",
       Check::MasterInversion,
       {{Check::MasterInversion, 0, 2}, {Check::MasterInversion, 0, 2}},
       true,
       "master.mem: channel 1 sample 2"},
  };
  OpenPair open(Recording("8835", {{0}}), Recording("8835", {{0}}));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FirstFault first(c.first_check);
    // A default Fault counts as nothing found, so offering it keeps nothing.
    first.Offer(Fault{}, c.first_check);  // nothing found: nothing kept
    EXPECT_FALSE(first.found());
    for (const Offer& offer : c.offers)
      first.Offer(Fault{Fault::CannotNegate, offer.channel, offer.sample}, offer.check);
    ASSERT_TRUE(first.found());
    EXPECT_EQ(first.settled(), c.settled);
    // Appending an empty name leaves the directory with a trailing separator, to which kept adds
    // the file name.
    EXPECT_EQ(EnglishText(first.ToError(open.input)),
              (open.pair.dir() / "").string() + c.kept + ": value -32768 cannot be inverted");
  }
}

}  // namespace
}  // namespace memmerge::testing
