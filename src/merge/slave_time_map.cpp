#include "merge/slave_time_map.h"

namespace memmerge {

float SlavePositionOrigin(float slave_rate_hz, float master_rate_hz, std::int32_t slave_pretrigger,
                          std::int32_t master_pretrigger) {
  const double product = static_cast<double>(slave_rate_hz) * static_cast<double>(master_pretrigger);
  const double quotient = product / static_cast<double>(master_rate_hz);
  return static_cast<float>(static_cast<double>(slave_pretrigger) - quotient);
}

std::vector<float> BuildSlavePositionMap(float slave_rate_hz, float master_rate_hz, std::int32_t slave_pretrigger,
                                         std::int32_t master_pretrigger, std::int64_t count) {
  std::vector<float> map(static_cast<std::size_t>(count < 1 ? 1 : count));
  const float origin = SlavePositionOrigin(slave_rate_hz, master_rate_hz, slave_pretrigger, master_pretrigger);
  map[0] = origin;
  const double rs = slave_rate_hz;
  const double rm = master_rate_hz;
  const double e0 = origin;
  double k = 1.0;  // a double counter, as each entry is computed from k afresh
  for (std::size_t i = 1; i < map.size(); ++i, k += 1.0) {
    map[i] = static_cast<float>((rs * k) / rm + e0);
  }
  return map;
}

}  // namespace memmerge
