#pragma once

#include <filesystem>
#include <string>

namespace memmerge {

/// The output prefix at start: "c:\temp\Σ" on Windows, elsewhere the system's
/// temporary directory followed by "/Σ" ("/tmp/Σ" on Linux).
std::string DefaultOutputPrefix();

/// The prefix immediately followed by the master file's name, nothing inserted:
/// "/tmp/Σ" + "A0001.MEM" is "/tmp/ΣA0001.MEM", "/out" + "A.MEM" is "/outA.MEM".
std::filesystem::path OutputPathFor(const std::string& prefix, const std::string& master_name);

}  // namespace memmerge
