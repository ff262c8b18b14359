#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QWidget>
#include <filesystem>
#include <functional>
#include <optional>
#include <unordered_map>
#include <utility>

#include "ui/form01.h"
#include "ui/qt/caption_frame.h"
#include "ui/qt/control_binding.h"
#include "ui/qt/file_list_widget.h"

namespace memmerge::ui::qt {

/// The window that draws Form01: one widget per control of the model, built in one walk
/// over the window's table (Form01::VisitControls), placed in twips scaled to the
/// screen's logical dpi and bound to its control. The window holds no logic: the user's
/// actions become the model's events, and the model's changes repaint the widgets.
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

  /// The widget that draws a control of the model, as the class that draws its kind
  /// (WidgetClass): Widget(form.Label15(5)) is a QLabel, Widget(form.File1(0)) a
  /// FileListWidget, and a Control of any kind gives a QWidget. Null for a control of
  /// another model.
  template <class C>
  WidgetClass<C>* Widget(const C& control) const {
    return static_cast<WidgetClass<C>*>(AnyWidget(control));
  }
  /// The logical dots per inch the window was laid out for.
  double dpi() const { return dpi_; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  class WidgetBuilder;

  QWidget* AnyWidget(const Control& control) const;
  void ConnectPreviews();
  void OpenPreview(const std::filesystem::path& path);
  void ShowWindowState();
  void EndProgram();

  Form01& form_;
  std::function<void()> end_program_;
  double dpi_ = 96;
  std::unordered_map<const Control*, QWidget*> widgets_;
  std::optional<std::pair<float, float>> placed_at_;
  bool wait_cursor_ = false;
  bool ending_ = false;
  // Last member: its observations end before anything they touch goes.
  Bindings bindings_;
};

}  // namespace memmerge::ui::qt
