// memmerge-random-pairs DIR COUNT SEED: writes COUNT acquisitions of two linked recorders
// into DIR/master and DIR/slave, with models, sampling rates, record lengths,
// pre-trigger, channels and values drawn from SEED. Some pairs cannot be merged; that is
// part of what both builds must agree on. Integer arithmetic only, so that the files are
// the same wherever this runs.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "memfile/mem_writer.h"

namespace {

using memmerge::RecordingSpec;

template <class T>
const T& Pick(std::mt19937& random, const std::vector<T>& choices) {
  return choices[std::uniform_int_distribution<std::size_t>(0, choices.size() - 1)(random)];
}

std::string TimeOfDay(int seconds) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", seconds / 3600 % 24, seconds / 60 % 60, seconds % 60);
  return text;
}

RecordingSpec Side(std::mt19937& random, int start_seconds) {
  RecordingSpec spec;
  spec.model = Pick(random, std::vector<std::string>{"8807", "8835", "8841", "MR8880"});
  spec.start_time = TimeOfDay(start_seconds);
  spec.samples_per_div = Pick(random, std::vector<std::string>{"10", "20", "50", "100", "200"});
  spec.time_per_div = Pick(random, std::vector<std::string>{"1ms", "1ms", "2ms", "5ms"});
  spec.record_length_div = Pick(random, std::vector<std::string>{"5", "10", "20"});
  spec.pretrigger_percent = Pick(random, std::vector<std::string>{"0", "10", "25", "50", "95"});
  spec.counts_per_div = Pick(random, std::vector<std::string>{"1600", "1600", "800"});
  const int channels = std::uniform_int_distribution<int>(1, 6)(random);
  spec.channels.clear();
  for (int c = 0; c < channels; ++c) {
    spec.channels.push_back({.slot = c, .range = Pick(random, std::vector<std::string>{"5V", "1V", "500mV", "20mV"})});
  }
  spec.samples = std::stoll(spec.samples_per_div) * std::stoll(spec.record_length_div) + 1;
  // A random walk per channel, inside what every word format holds.
  const std::uint32_t seed = random();
  spec.value = [seed](std::int64_t k, int c) {
    std::uint32_t x = seed ^ static_cast<std::uint32_t>(c * 0x9E3779B9u) ^ static_cast<std::uint32_t>(k * 2654435761u);
    x ^= x >> 15;
    x *= 0x2C1B3C6Du;
    x ^= x >> 12;
    return static_cast<int>(x % 16001) - 8000;
  };
  return spec;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: memmerge-random-pairs DIR COUNT SEED\n");
    return 2;
  }
  const std::filesystem::path dir = argv[1];
  const int count = std::atoi(argv[2]);
  std::mt19937 random(static_cast<std::uint32_t>(std::strtoul(argv[3], nullptr, 10)));
  for (const char* side : {"master", "slave"}) std::filesystem::create_directories(dir / side);
  for (int i = 0; i < count; ++i) {
    const int start = 9 * 3600 + i * 600;
    char name[32];
    std::snprintf(name, sizeof name, "R%04d.MEM", i + 1);
    const RecordingSpec master = Side(random, start);
    const RecordingSpec slave = Side(random, start + std::uniform_int_distribution<int>(0, 3)(random));
    for (const auto& [side, spec] : {std::pair{"master", &master}, std::pair{"slave", &slave}}) {
      if (const auto written = memmerge::WriteRecording(dir / side / name, *spec); !written) {
        std::fprintf(stderr, "%s\n", memmerge::EnglishText(written.error()).c_str());
        return 1;
      }
    }
  }
  return 0;
}
