#pragma once

#include <string>
#include <string_view>

namespace memmerge::ui {

/// The title of the About message that every start shows.
inline constexpr std::string_view kAboutTitle = "ソフトウェアについて";
/// Who made the software, the About message's credit line.
inline constexpr std::string_view kAboutCredit = "memmerge";
/// The About message: ten lines describing the tool, each joined to the next by a
/// single carriage return (no line feed, as the recorders' home platform breaks lines),
/// then an empty line, the credit line, an empty line and the contact line, which names
/// the read-me that lies beside the programs: README.txt in the Windows zip,
/// README.md in the repository the other builds are made from. No leading or trailing
/// line break.
std::string AboutText();

}  // namespace memmerge::ui
