#pragma once

#include <QWidget>
#include <filesystem>
#include <functional>
#include <optional>

#include "export/export_format.h"
#include "ui/preview_model.h"
#include "ui/qt/waveform_painter.h"
#include "ui/waveform.h"

class QComboBox;
class QPushButton;

namespace memmerge::ui::qt {

/// What the export's file dialog answers: the file to write and its format.
struct ExportChoice {
  std::filesystem::path path;
  ExportFormat format = ExportFormat::Csv;
};

/// Asks where to export a recording; suggested is the file the dialog offers first.
/// Empty when the user cancels.
using ExportDialog =
    std::function<std::optional<ExportChoice>(QWidget* parent, const std::filesystem::path& suggested)>;

/// Puts dialog in place of the file dialog for every export from now on (the tests'
/// seam); an empty function brings the file dialog back.
void SetExportDialog(ExportDialog dialog);

/// A window of its own that shows one recording's waveforms, titled "波形表示 - NAME",
/// and draws them again at every size the user gives it. Its button "書き出し…" writes
/// the recording to a CSV, HDF5 or MATLAB file.
class WaveformWindow final : public QWidget {
 public:
  WaveformWindow(Waveform waveform, const std::filesystem::path& path, QWidget* parent = nullptr);

  /// The model the window draws and drives (the tests' way in).
  PreviewModel& model() { return model_; }

  /// The export button: asks for a file, then writes every channel of the recording, of
  /// the whole record, between the cursors or what is shown as the list beside it says,
  /// under a progress dialog that can cancel it (leaving nothing behind). How it ended
  /// opens a message beside the window, not modal; a cancel opens none. Returns that
  /// message, or nullptr.
  QWidget* ExportRecording();

 private:
  Waveform waveform_;
  std::filesystem::path path_;
  PreviewModel model_;       // reads waveform_
  WaveformPainter painter_;  // reads model_
  QPushButton* export_button_ = nullptr;
  QComboBox* export_scope_ = nullptr;  // ExportScope's order
};

/// "波形表示 - NAME": the caption of a preview, and of the message when there is none.
QString PreviewCaption(const std::filesystem::path& path);

/// Reads the recording at path under the wait cursor and opens its preview beside
/// parent, not modal. A file that cannot be drawn opens a message instead, not modal
/// either, naming the file and the reason. What is opened deletes itself when closed
/// and goes with parent; it is returned.
QWidget* OpenWaveformPreview(const std::filesystem::path& path, QWidget* parent);

}  // namespace memmerge::ui::qt
