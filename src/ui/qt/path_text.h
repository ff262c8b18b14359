#pragma once

#include <QString>
#include <filesystem>

namespace memmerge::ui::qt {

/// Paths and Qt texts in both directions without passing through the local 8-bit
/// code page, so that Japanese directory names survive on every platform.
inline QString TextOf(const std::filesystem::path& path) { return QString::fromStdU16String(path.u16string()); }
inline std::filesystem::path PathOf(const QString& text) { return std::filesystem::path(text.toStdU16String()); }

}  // namespace memmerge::ui::qt
