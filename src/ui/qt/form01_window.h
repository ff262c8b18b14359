#pragma once

#include <QWidget>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "ui/form01.h"
#include "ui/qt/control_binding.h"

namespace memmerge::ui::qt {

/// The window that draws Form01: one widget per row of the window's layout table, at
/// its place in twips scaled to the screen's logical dpi, bound to the model control of
/// the same name and index. The window holds no logic: the user's actions become the
/// model's events, and the model's changes repaint the widgets.
///
/// It lends the model the platform's services: the modal message box of Form_Load, the
/// drives of the drive lists, the wait cursor (mouse pointer 11), the processing of
/// pending events and the repaint of a merge run, and the end of the program.
///
/// Beyond the model, it opens waveform previews in windows of their own: on a double
/// click on a name in either file list, on a side's selected file name (InFileName),
/// and, once a run has merged a file, on the status line, which then names that file
/// in its tool tip.
class Form01Window final : public QWidget {
 public:
  /// end_program runs once when the model asks the program to end, after the window
  /// has closed; by default it leaves the application's event loop.
  explicit Form01Window(Form01& form, std::function<void()> end_program = {});
  ~Form01Window() override;

  /// "Label15_4" for Label15(4), "Command4" for a single control.
  static QString ObjectName(const std::string& name, std::optional<int> index);
  /// The widget that draws a control of the layout table; null when there is none.
  QWidget* ControlWidget(const std::string& name, std::optional<int> index = std::nullopt) const;
  /// The logical dots per inch the window was laid out for.
  double dpi() const { return dpi_; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Build();
  void ConnectPreviews();
  void OpenPreview(const std::filesystem::path& path);
  QWidget* MakeWidget(const ControlLayout& row, QWidget* parent);
  void Bind(const ControlLayout& row, QWidget* widget, Control& control);
  void ShowWindowState();
  void EndProgram();

  Form01& form_;
  std::function<void()> end_program_;
  double dpi_ = 96;
  std::map<QString, QWidget*> widgets_;
  std::optional<std::pair<float, float>> placed_at_;
  bool wait_cursor_ = false;
  bool ending_ = false;
  // Last member: its observations end before anything they touch goes.
  Bindings bindings_;
};

}  // namespace memmerge::ui::qt
