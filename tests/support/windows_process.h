#pragma once

#include <cstdint>

namespace memmerge::testing {

/// The id of a Windows process that has ended and been waited for: no process has it for
/// now. (EndedProcessId of child_process.h is its POSIX counterpart.)
std::uint64_t EndedWindowsProcessId();

}  // namespace memmerge::testing
