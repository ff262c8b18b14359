#pragma once

#include <cstdint>
#include <vector>

#include "memfile/word_format.h"

namespace memmerge {

/// Scale of slave values onto the master's: 4 for an MR8880 master with a slave of
/// another model, 0.25 the other way round, 1 for two recorders of one word format.
float SampleScaleFactorFor(WordFormat master, WordFormat slave);

/// Position of master sample 0 on the slave's sample axis, the two records lined up at
/// their trigger points: P_S - (R_S x P_M) / R_M in double precision, stored single.
float SlavePositionOrigin(float slave_rate_hz, float master_rate_hz, std::int32_t slave_pretrigger,
                          std::int32_t master_pretrigger);

/// The slave position map, each entry computed when it is asked for, exactly as a table
/// of them would hold it: a long record's map would otherwise cost as much memory
/// traffic as its samples.
class SlavePositionMap {
 public:
  SlavePositionMap(float slave_rate_hz, float master_rate_hz, std::int32_t slave_pretrigger,
                   std::int32_t master_pretrigger);

  /// Entry k: the position of master sample k on the slave's sample axis.
  float operator[](std::int64_t k) const {
    if (k == 0) return origin_;
    return static_cast<float>((slave_rate_ * static_cast<double>(k)) / master_rate_ + static_cast<double>(origin_));
  }

  /// Entries first .. first + count - 1 into out, each exactly as operator[] gives it;
  /// first + count at most 2^31.
  void Fill(std::int64_t first, std::int64_t count, float* out) const;

 private:
  double slave_rate_;
  double master_rate_;
  float origin_;
};

/// Entries 0 to count - 1 of the slave position map: entry k (k >= 1) is
/// (R_S x k) / R_M + entry 0, in double precision, stored single. Single precision is
/// part of the recording format's history: long records get coarse positions.
std::vector<float> BuildSlavePositionMap(float slave_rate_hz, float master_rate_hz, std::int32_t slave_pretrigger,
                                         std::int32_t master_pretrigger, std::int64_t count);

}  // namespace memmerge
