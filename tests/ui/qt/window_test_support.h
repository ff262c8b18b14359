#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "support/temp_dir.h"
#include "ui/form01.h"
#include "ui/qt/form01_window.h"

namespace memmerge::ui::qt::testing {

/// The window over a model that starts in a fresh temporary directory, filled by
/// prepare before the window reads it. Ending the program is counted rather than done.
struct WindowFixture {
  using Prepare = std::function<void(const std::filesystem::path&)>;
  explicit WindowFixture(const Prepare& prepare = {}) : form(Prepared(dir, prepare)) {}

  static const std::filesystem::path& Prepared(const memmerge::testing::TempDir& dir, const Prepare& prepare) {
    if (prepare) prepare(dir.path());
    return dir.path();
  }

  memmerge::testing::TempDir dir;
  Form01 form;
  int ended = 0;
  Form01Window window{form, [this] { ++ended; }};

  /// Form_Load without the About box, so that the window is placed and shown.
  void Load() {
    form.SetMessageBoxHandler({});
    form.Form_Load();
    QApplication::processEvents();
  }

  /// The widget of a control by its object name; fails the test when there is none.
  template <class T = QWidget>
  T* Widget(const std::string& name, std::optional<int> index = std::nullopt) {
    T* widget = window.findChild<T*>(Form01Window::ObjectName(name, index));
    EXPECT_NE(widget, nullptr) << Form01Window::ObjectName(name, index).toStdString();
    return widget;
  }
};

}  // namespace memmerge::ui::qt::testing

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace memmerge::ui::qt::testing {

/// Every widget shows what its model control holds: texts, check marks, enabled and
/// visible states.
inline void ExpectWidgetsMirrorTheModel(WindowFixture& f) {
  for (const Control* control : f.form.controls()) {
    SCOPED_TRACE(control->display_name());
    QWidget* widget = f.window.ControlWidget(control->name(), control->index());
    ASSERT_NE(widget, nullptr);
    EXPECT_EQ(widget->isEnabled(), control->enabled());
    if (const auto* label = dynamic_cast<const Label*>(control)) {
      EXPECT_EQ(static_cast<QLabel*>(widget)->text().toStdString(), label->caption());
      EXPECT_EQ(widget->isVisibleTo(&f.window), label->visible());
    } else if (const auto* box = dynamic_cast<const TextBox*>(control)) {
      EXPECT_EQ(static_cast<QLineEdit*>(widget)->text().toStdString(), box->text());
    } else if (const auto* check = dynamic_cast<const CheckBox*>(control)) {
      EXPECT_EQ(static_cast<QCheckBox*>(widget)->isChecked(), check->value() == 1);
    }
  }
}

}  // namespace memmerge::ui::qt::testing
