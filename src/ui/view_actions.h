#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ui/form01.h"

namespace memmerge::ui {

// What every view of the window does alike, worked out once without a toolkit: the
// views only turn these texts and paths into their own.

/// The preview window's caption: "波形表示 - " and the recording's file name.
std::string PreviewCaption(const std::filesystem::path& recording);

/// The status line's tooltip: its whole text, which the line itself may cut, then on a
/// line of its own which file a double click shows ("ダブルクリックで波形表示: NAME")
/// once a merge has written one; empty while the line is.
std::string StatusLineTip(const Form01& form);

/// What a double click on the status line shows: the last merged file; none before a
/// merge has written one.
std::optional<std::filesystem::path> StatusLinePreview(const Form01& form);

/// What a double click on side s's selected file name shows: that file in the side's
/// directory; none while the side has no file selected.
std::optional<std::filesystem::path> SelectedFilePreview(const Form01& form, int s);

/// What a double click on an entry of side s's file list shows; name is the entry's
/// text (UTF-8).
std::filesystem::path FileListPreview(const Form01& form, int s, const std::string& name);

/// Where a preview of width x height pixels opens: centred over the end button
/// ("終　　了", exit_button in screen pixels), so that it stands over the window rather
/// than beside it, moved inside the work area where it would cross an edge (its
/// top-left corner kept inside when it is larger). Returns the top-left corner.
std::pair<int, int> PreviewTopLeft(const PixelRect& exit_button, int width, int height, const PixelRect& work_area);

/// Gives both drive lists the drives the platform offers, each list on the drive of
/// its side's directory.
void SetUpDriveLists(Form01& form, const std::vector<std::filesystem::path>& drives);

}  // namespace memmerge::ui
