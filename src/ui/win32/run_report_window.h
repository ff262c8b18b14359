#pragma once

#include <windows.h>

#include "ui/run_report.h"

namespace memmerge::ui::win32 {

/// The window class of a run's report, for whoever looks for one.
inline constexpr const wchar_t* kRunReportClass = L"memmerge.RunReport";
/// The control ids of the report's text and of its close button.
inline constexpr int kRunReportTextId = 100;
inline constexpr int kRunReportCloseId = IDOK;

/// The report of a run in a small window of its own over owner: every line whole in a
/// read-only edit field whose text can be selected and copied (Ctrl+C), and a close
/// button. Not modal; a later report replaces the one still open. Returns the window.
HWND ShowRunReport(HWND owner, HINSTANCE instance, const RunReport& report);

}  // namespace memmerge::ui::win32
