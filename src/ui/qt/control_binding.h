#pragma once

#include <functional>
#include <utility>
#include <vector>

#include "ui/controls.h"
#include "ui/file_system_lists.h"
#include "ui/form01_layout.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTreeWidget;

namespace memmerge::ui::qt {

/// Ties widgets to the model controls they draw. Each widget is brought up to date at
/// once and again on every notification of its control, painted at once where it is a
/// label, since long work shows its progress in labels while no events run. The user's
/// actions on a widget go to its control as the matching model call. The observations
/// end with this object, which must go before the widgets and the model.
class Bindings {
 public:
  Bindings() = default;
  Bindings(const Bindings&) = delete;
  Bindings& operator=(const Bindings&) = delete;
  ~Bindings();

  /// Caption, enabled, visible; a label whose width follows its text is sized here.
  void Bind(QLabel* widget, ui::Label& label, const ControlLayout& layout, double dpi);
  void Bind(QLineEdit* widget, ui::TextBox& box);
  void Bind(QCheckBox* widget, ui::CheckBox& box);
  void Bind(QPushButton* widget, ui::CommandButton& button);
  void Bind(QComboBox* widget, ui::DriveList& list);
  /// Activating an entry (double click, Enter) opens that directory.
  void Bind(QTreeWidget* widget, ui::DirectoryList& list);
  /// A click on a name, or moving to it with the keys, clicks it in the model.
  void Bind(QListWidget* widget, ui::FileList& list);

  /// Runs sync now and whenever the observed object changes.
  void Watch(Observable& observed, std::function<void()> sync);

 private:
  std::vector<std::pair<Observable*, Observable::Token>> observations_;
};

}  // namespace memmerge::ui::qt
