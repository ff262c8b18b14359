#include "merge/slave_time_map.h"

namespace memmerge {

float SlavePositionOrigin(float slave_rate_hz, float master_rate_hz, std::int32_t slave_pretrigger,
                          std::int32_t master_pretrigger) {
  const double product = static_cast<double>(slave_rate_hz) * static_cast<double>(master_pretrigger);
  const double quotient = product / static_cast<double>(master_rate_hz);
  return static_cast<float>(static_cast<double>(slave_pretrigger) - quotient);
}

SlavePositionMap::SlavePositionMap(float slave_rate_hz, float master_rate_hz, std::int32_t slave_pretrigger,
                                   std::int32_t master_pretrigger)
    : slave_rate_(slave_rate_hz),
      master_rate_(master_rate_hz),
      origin_(SlavePositionOrigin(slave_rate_hz, master_rate_hz, slave_pretrigger, master_pretrigger)) {}

std::vector<float> BuildSlavePositionMap(float slave_rate_hz, float master_rate_hz, std::int32_t slave_pretrigger,
                                         std::int32_t master_pretrigger, std::int64_t count) {
  const SlavePositionMap map(slave_rate_hz, master_rate_hz, slave_pretrigger, master_pretrigger);
  std::vector<float> entries(static_cast<std::size_t>(count < 1 ? 1 : count));
  for (std::size_t k = 0; k < entries.size(); ++k) entries[k] = map[static_cast<std::int64_t>(k)];
  return entries;
}

}  // namespace memmerge
