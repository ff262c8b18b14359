/*
 * Forms an output path by appending the master's name to the prefix and converting the UTF-8 text
 * to a path.
 */
#include "merge/output_path.h"

#include "base/platform/platform.h"

namespace memmerge {

std::string DefaultOutputPrefix() { return platform::DefaultOutputDirectory() + "Σ"; }

std::filesystem::path OutputPathFor(const std::string& prefix, const std::string& master_name) {
  return platform::PathFromUtf8(prefix + master_name);
}

}  // namespace memmerge
