/*
 * Gives each test a fresh directory with a random name under the system's temporary directory,
 * open only to its owner and removed with everything in it on destruction. Also reads and writes
 * whole files as bytes.
 */
#include "support/temp_dir.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

#include "base/platform/platform.h"

namespace memmerge::testing {

TempDir::TempDir() {
  // mkdtemp's way with the standard library alone, which Windows has too: a new name
  // until one is free.
  const std::filesystem::path base = std::filesystem::temp_directory_path();
  std::random_device seed;
  std::mt19937_64 random(seed());
  for (int attempt = 0; attempt < 100; ++attempt) {
    // A random number below 10^12; create_directory fails on a name already taken, and the loop
    // tries another.
    const std::filesystem::path candidate = base / ("memmerge-test-" + std::to_string(random() % 1'000'000'000'000));
    std::error_code error;
    if (std::filesystem::create_directory(candidate, error)) {
      std::filesystem::permissions(candidate, std::filesystem::perms::owner_all, error);
      path_ = candidate;
      return;
    }
  }
  // Reached only after 100 names in a row were taken or could not be made.
  throw std::runtime_error("cannot create a temporary directory");
}

TempDir::~TempDir() {
  std::error_code ignored;
  // Gives the owner full rights back first, so removal still works when a test has taken them
  // away; errors are ignored.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(path_, ignored);
}

std::filesystem::path TempDir::operator/(const std::string& name) const { return path_ / platform::PathFromUtf8(name); }

std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  // A file that cannot be opened yields no bytes.
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  // Replaces any existing content; a failed open or write is not reported.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace memmerge::testing
