#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace memmerge::testing {

/// A fresh directory under the system's temporary directory, removed with its
/// content when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  /// The path of name, UTF-8, in the directory.
  std::filesystem::path operator/(const std::string& name) const;

 private:
  std::filesystem::path path_;
};

std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& path);
void WriteBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);

}  // namespace memmerge::testing
