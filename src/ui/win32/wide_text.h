#pragma once

#include <string>
#include <string_view>

namespace memmerge::ui::win32 {

/// The model's UTF-8 texts and the system's UTF-16 texts in both directions, never
/// through the ANSI code page, so that Japanese survives on a system of any language.
/// A byte or unit that does not convert becomes U+FFFD.
std::wstring Wide(std::string_view text);
std::string Utf8(std::wstring_view text);

/// The model breaks lines with a lone carriage return; the system's texts need a line
/// feed after it.
std::wstring WideLines(std::string_view text);

}  // namespace memmerge::ui::win32
