#pragma once

#include <windows.h>

#include <filesystem>

namespace memmerge::ui::win32 {

/// The window class of a preview, for whoever looks for one.
inline constexpr const wchar_t* kWaveformWindowClass = L"memmerge.WaveformWindow";
/// The control id of a preview's export button.
inline constexpr int kExportButtonId = 1;

/// Reads the recording at path under the hourglass and opens its preview, a window of
/// its own titled "波形表示 - NAME" that draws the waveforms again at every size the
/// user gives it, below a row with the export button; not modal, several may stay open. A file that cannot be drawn
/// opens a message instead, naming the file and the reason. A preview goes when it is closed or when owner goes.
/// Given over (screen pixels), the preview opens centred over it, inside the work area.
void OpenWaveformPreview(const std::filesystem::path& path, HWND owner, HINSTANCE instance, const RECT* over = nullptr);

}  // namespace memmerge::ui::win32
