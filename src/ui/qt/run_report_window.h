#pragma once

#include <QDialog>

#include "ui/run_report.h"

namespace memmerge::ui::qt {

/// The report of a run, in a small window of its own over parent: every line whole in
/// a read-only text that can be selected and copied, and a close button. The window
/// goes on meanwhile; a later report replaces the one still open. Returns the window.
QDialog* ShowRunReport(QWidget* parent, const RunReport& report);

}  // namespace memmerge::ui::qt
