/*
 * Gives fuzz runs scratch files: one randomly named temporary directory per process, made at the
 * first FreshDirectory call and removed with its contents at exit, holding named subdirectories
 * that FreshDirectory empties and recreates each call. Whole-file writing and reading and a
 * listing of entry names serve the checks.
 */
#include "fuzz_files.h"

#include <cstdlib>
#include <fstream>
#include <random>
#include <stdexcept>
#include <system_error>

#include "base/file_io.h"

namespace memmerge::fuzz {
namespace {

// Lives as a function-local static, so it is created on the first call and destroyed when the
// process ends.
class ProcessDirectory {
 public:
  // mkdtemp's way with the standard library alone, which Windows has too.
  ProcessDirectory() {
    const std::filesystem::path base = std::filesystem::temp_directory_path();
    std::random_device seed;
    std::mt19937_64 random(seed());
    // Tries up to 100 random names; create_directory reports false for an existing one, so an
    // existing directory is never taken over.
    for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
      // A random number below 10^12 makes the name.
      const auto candidate = base / ("memmerge-fuzz-" + std::to_string(random() % 1'000'000'000'000));
      std::error_code error;
      if (std::filesystem::create_directory(candidate, error)) path_ = candidate;
    }
    if (path_.empty()) throw std::runtime_error("cannot create a temporary directory");
  }
  ~ProcessDirectory() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace

std::filesystem::path FreshDirectory(const std::string& name) {
  static const ProcessDirectory root;
  const std::filesystem::path directory = root.path() / name;
  // Without an error_code these calls throw when the directory cannot be removed or made.
  std::filesystem::remove_all(directory);
  std::filesystem::create_directories(directory);
  return directory;
}

bool WriteFile(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  out.close();
  // The state after close reports a failure to open, write or flush.
  return static_cast<bool>(out);
}

std::vector<std::uint8_t> ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  // A file that cannot be opened or read whole gives an empty vector, just as an empty file does.
  if (!in) return {};
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(in.tellg()));
  in.seekg(0);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!in) return {};
  return bytes;
}

std::set<std::string> EntryNames(const std::filesystem::path& directory) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory))
    names.insert(DisplayPath(entry.path().filename()));
  return names;
}

}  // namespace memmerge::fuzz
