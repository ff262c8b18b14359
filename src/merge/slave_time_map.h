#pragma once

#include <cstdint>
#include <vector>

namespace memmerge {

/// Position of master sample 0 on the slave's sample axis, the two records lined up at
/// their trigger points: P_S - (R_S x P_M) / R_M in double precision, stored single.
float SlavePositionOrigin(float slave_rate_hz, float master_rate_hz, std::int32_t slave_pretrigger,
                          std::int32_t master_pretrigger);

/// Entries 0 to count - 1 of the slave position map: entry k (k >= 1) is
/// (R_S x k) / R_M + entry 0, in double precision, stored single. Single precision is
/// part of the recording format's history: long records get coarse positions.
std::vector<float> BuildSlavePositionMap(float slave_rate_hz, float master_rate_hz, std::int32_t slave_pretrigger,
                                         std::int32_t master_pretrigger, std::int64_t count);

}  // namespace memmerge
