#pragma once

#include <windows.h>

#include <filesystem>
#include <optional>
#include <utility>

namespace memmerge::ui::win32 {

/// The window class of the progress shown while an export runs, for whoever looks for one.
inline constexpr const wchar_t* kExportProgressClass = L"memmerge.ExportProgress";

/// An export under way in one preview: stop set by its cancel button, or by a preview
/// closed meanwhile, which then closes when the export has ended.
struct ExportState {
  bool running = false;
  bool stop = false;
};

/// The preview's export: asks for a file (one filter per format this build writes),
/// writes the recording at source into it (the samples from seconds' first to its
/// second, both included, when given; all of them otherwise) with a progress window and its cancel button
/// over the preview, then tells the result in a message over the preview. A cancel
/// leaves nothing behind and says nothing. The button stays disabled while the export
/// runs; the windows keep answering meanwhile.
void ExportFromPreview(HWND preview, HWND button, const std::filesystem::path& source,
                       std::optional<std::pair<double, double>> seconds, ExportState& state);

}  // namespace memmerge::ui::win32
