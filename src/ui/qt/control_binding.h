#pragma once

#include <functional>
#include <type_traits>
#include <utility>
#include <vector>

#include "ui/controls.h"
#include "ui/file_system_lists.h"
#include "ui/form01_layout.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QWidget;

namespace memmerge::ui::qt {

class CaptionFrame;
class FileListWidget;

/// The widget class that draws each kind of control; QWidget for a control of any kind.
template <class C>
struct WidgetClassOf {
  using type = QWidget;
};
template <>
struct WidgetClassOf<ui::Label> {
  using type = QLabel;
};
template <>
struct WidgetClassOf<ui::TextBox> {
  using type = QLineEdit;
};
template <>
struct WidgetClassOf<ui::CheckBox> {
  using type = QCheckBox;
};
template <>
struct WidgetClassOf<ui::CommandButton> {
  using type = QPushButton;
};
template <>
struct WidgetClassOf<ui::Frame> {
  using type = CaptionFrame;
};
template <>
struct WidgetClassOf<ui::DriveList> {
  using type = QComboBox;
};
template <>
struct WidgetClassOf<ui::DirectoryList> {
  using type = QTreeWidget;
};
template <>
struct WidgetClassOf<ui::FileList> {
  using type = FileListWidget;
};
template <>
struct WidgetClassOf<ui::ComboBox> {
  using type = QComboBox;
};
template <class C>
using WidgetClass = typename WidgetClassOf<std::remove_const_t<C>>::type;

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
  /// Entries, choice and enabled; the user's choice goes to the model.
  void Bind(QComboBox* widget, ui::ComboBox& box);
  /// Activating an entry (double click, Enter) opens that directory.
  void Bind(QTreeWidget* widget, ui::DirectoryList& list);
  /// A click on a name, or moving to it with the keys, clicks it in the model.
  void Bind(FileListWidget* widget, ui::FileList& list);
  /// A frame's caption never changes; it is greyed out with its control.
  void Bind(CaptionFrame* widget, ui::Frame& frame);

  /// Runs sync now and whenever the observed object changes.
  void Watch(Observable& observed, std::function<void()> sync);

 private:
  std::vector<std::pair<Observable*, Observable::Token>> observations_;
};

}  // namespace memmerge::ui::qt
