#pragma once

// Helpers of the Windows implementation alone.

#include <windows.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "base/platform/platform.h"

namespace memmerge::platform::windows {

/// UTF-8 to UTF-16; a byte that is no UTF-8 becomes U+FFFD.
std::wstring WideFromUtf8(std::string_view text);

/// UTF-16 to UTF-8; an unpaired surrogate becomes U+FFFD.
std::string Utf8FromWide(std::wstring_view text);

/// The system's reason for an error code of GetLastError, in the message table's words.
SystemError FromWindowsError(DWORD error);
inline SystemError LastError() { return FromWindowsError(::GetLastError()); }

/// The path as the wide-character calls take it: as it is while short enough for them,
/// made absolute and given the "\\?\" prefix when longer than the 260 characters Windows
/// otherwise allows (also where long paths are not enabled for the system).
std::wstring SystemPath(const std::filesystem::path& path);

}  // namespace memmerge::platform::windows
