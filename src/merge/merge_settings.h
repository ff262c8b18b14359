#pragma once

#include <array>
#include <bitset>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "align/alignment.h"
#include "memfile/channel_block.h"

namespace memmerge {

inline constexpr int kMasterSide = 0;
inline constexpr int kSlaveSide = 1;

/// Channels of one side by position among its active analog channels, 0-based: bit c is
/// the side's c-th active channel.
using ChannelSet = std::bitset<kChannelSlots>;

/// The channels carrying one signal on both recorders by their labels ("ch3"), as the
/// command line names them: each pair finds them among its own channels.
struct ReferenceLabels {
  std::string master;
  std::string slave;
};

/// How a slave value between two of its samples is found when the slave is placed by
/// its time rather than sample for sample: by the straight line between the two
/// neighbours, or by a band-limited (windowed-sinc) interpolation.
enum class Resampling { Linear, Sinc };

/// How one slave of a run is placed: by a given delay and drift, by the delay and drift
/// measured from reference channels, or (all empty) by the trigger alone.
struct SlaveCorrection {
  std::optional<TimeCorrection> correction;
  std::optional<ReferenceChannels> align_on;
  /// The reference by labels: the master's label names a channel of the master's own
  /// recording (in a set it keeps its position in every merged file of the chain).
  std::optional<ReferenceLabels> align_on_labels;
  /// In a run with several slave directories, the corrections of the second slave
  /// onwards; the first slave's are correction, align_on and align_on_labels. The
  /// resampling holds for every slave.
  std::vector<SlaveCorrection> later_slaves_corrections;
};

/// What a merge run is asked to do; read once when the run starts, so that nothing
/// changes half-way.
struct MergeSettings {
  /// The largest difference of the recording start times, in seconds, that still
  /// makes a pair. A negative one pairs nothing.
  double tolerance_seconds = 5;
  /// The output path of a pair is this text immediately followed by the master file's
  /// name, nothing inserted.
  std::string output_prefix;
  /// Delete both sources of a pair once every merge they took part in is complete.
  bool delete_sources = false;
  /// Channels whose values are negated in the merged file, per side (master, slave).
  std::array<ChannelSet, 2> inverted;
  /// In a run with several slave directories, the inverted channels of the second slave
  /// onwards; the first slave's are inverted[kSlaveSide].
  std::vector<ChannelSet> later_slaves_inverted;
  /// The interpolation of a slave's values between its samples. Linear without a
  /// correction is the merge as recorders have always been merged, to the byte.
  Resampling resampling = Resampling::Linear;
  /// The slave's delay and drift, given, applied to every pair; the slave is then placed
  /// by its time at each master sample.
  std::optional<TimeCorrection> correction;
  /// Channels carrying one signal on both recorders: each pair's delay and drift are
  /// measured from them and applied (a pair whose measurement fails is not merged).
  /// Not together with correction.
  std::optional<ReferenceChannels> align_on;
  /// The same by the channels' labels, found in each pair's recordings; a pair whose
  /// recording lacks one fails. Used instead of align_on when set.
  std::optional<ReferenceLabels> align_on_labels;
  /// In a run with several slave directories, the corrections of the second slave
  /// onwards; the first slave's are correction, align_on and align_on_labels. The
  /// resampling holds for every slave.
  std::vector<SlaveCorrection> later_slaves_corrections;
};

/// The inverted channels of slave k (0-based, in the order of the slave directories).
ChannelSet SlaveInverted(const MergeSettings& settings, std::size_t k);

/// The correction of slave k (0-based, in the order of the slave directories).
SlaveCorrection SlaveCorrectionOf(const MergeSettings& settings, std::size_t k);

/// The settings as a run of the master with slave k alone takes them: slave k's
/// inversion and correction in the first slave's fields.
MergeSettings SettingsForSlave(const MergeSettings& settings, std::size_t k);

/// The tolerance as the window's seconds box reads its text: the leading number, blanks
/// skipped, 0 when there is none ("2.5s" is 2.5, "abc" is 0).
double ToleranceFromText(std::string_view text);

}  // namespace memmerge
