#include "ui/win32/wide_text.h"

#include "base/platform/windows/windows_text.h"

namespace memmerge::ui::win32 {

// The platform layer converts for the whole program; the view only adds the line ends.
std::wstring Wide(std::string_view text) { return platform::windows::WideFromUtf8(text); }

std::string Utf8(std::wstring_view text) { return platform::windows::Utf8FromWide(text); }

std::wstring WideLines(std::string_view text) {
  const std::wstring wide = Wide(text);
  std::wstring lines;
  lines.reserve(wide.size() + wide.size() / 16);
  for (std::size_t i = 0; i < wide.size(); ++i) {
    lines += wide[i];
    if (wide[i] == L'\r' && (i + 1 == wide.size() || wide[i + 1] != L'\n')) lines += L'\n';
  }
  return lines;
}

}  // namespace memmerge::ui::win32
