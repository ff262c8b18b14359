#pragma once

#include <cstdint>
#include <filesystem>
#include <set>
#include <span>
#include <string>
#include <vector>

namespace memmerge::fuzz {

/// An empty directory of the given name inside this process's own temporary directory,
/// emptied afresh at every call. The temporary directory goes when the process exits.
std::filesystem::path FreshDirectory(const std::string& name);

/// False when the file could not be written whole.
bool WriteFile(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);
std::vector<std::uint8_t> ReadFile(const std::filesystem::path& path);

/// The names of every entry of a directory, hidden ones included.
std::set<std::string> EntryNames(const std::filesystem::path& directory);

}  // namespace memmerge::fuzz
