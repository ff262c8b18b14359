#pragma once

#include <windows.h>

#include <filesystem>

namespace memmerge::ui::win32 {

/// The window class of a preview, for whoever looks for one.
inline constexpr const wchar_t* kWaveformWindowClass = L"memmerge.WaveformWindow";
/// The control ids of a preview's row above the picture, and of the hidden text that
/// holds the cursors' readout as the picture shows it (one line each, in Japanese) for
/// whoever reads the window from outside.
inline constexpr int kExportButtonId = 1;
inline constexpr int kShowAllButtonId = 2;
inline constexpr int kZoomInButtonId = 3;
inline constexpr int kZoomOutButtonId = 4;
inline constexpr int kCommonScaleId = 5;
inline constexpr int kOverlayFirstId = 6;
inline constexpr int kOverlaySecondId = 7;
inline constexpr int kExportScopeId = 8;
inline constexpr int kReadoutId = 9;

/// Reads the recording at path under the hourglass and opens its preview, a window of
/// its own titled "波形表示 - NAME" that draws what its preview model shows at every
/// size the user gives it, below a row with the buttons 全体表示, 拡大 and 縮小, the
/// common scale, the overlaid pair, and the export of the whole record, between the
/// cursors or what is shown; the mouse, the wheel and the keys go to the model. Not modal, several may stay open. A
/// file that cannot be drawn opens a message instead, naming the file and the reason. A preview goes when it is closed
/// or when owner goes. Given over (screen pixels), the preview opens centred over it, inside the work area.
void OpenWaveformPreview(const std::filesystem::path& path, HWND owner, HINSTANCE instance, const RECT* over = nullptr);

}  // namespace memmerge::ui::win32
