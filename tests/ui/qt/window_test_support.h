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

  /// The widget that draws a control, as its kind's widget class; fails the test when
  /// there is none.
  template <class C>
  WidgetClass<C>* Widget(const C& control) {
    WidgetClass<C>* widget = window.Widget(control);
    EXPECT_NE(widget, nullptr) << control.display_name();
    return widget;
  }
};

}  // namespace memmerge::ui::qt::testing

namespace memmerge::ui::qt::testing {

/// Every widget shows what its model control holds: texts, check marks, enabled and
/// visible states.
inline void ExpectWidgetsMirrorTheModel(WindowFixture& f) {
  struct Compare {
    WindowFixture& f;
    void operator()(const Label& label, const ControlLayout&) {
      EXPECT_EQ(f.Widget(label)->text().toStdString(), label.caption());
      EXPECT_EQ(f.Widget(label)->isVisibleTo(&f.window), label.visible());
    }
    void operator()(const TextBox& box, const ControlLayout&) {
      EXPECT_EQ(f.Widget(box)->text().toStdString(), box.text());
    }
    void operator()(const CheckBox& check, const ControlLayout&) {
      EXPECT_EQ(f.Widget(check)->isChecked(), check.value() == 1);
    }
    void operator()(const ComboBox& box, const ControlLayout&) {
      EXPECT_EQ(f.Widget(box)->currentIndex(), box.list_index());
    }
    // Buttons and frames show nothing that changes; the lists are compared where a test
    // moves them.
    void operator()(const Control&, const ControlLayout&) {}
  };
  f.form.VisitControls([&](const auto& control, const ControlLayout& row) {
    SCOPED_TRACE(control.display_name());
    ASSERT_NE(f.Widget(control), nullptr);
    EXPECT_EQ(f.Widget(control)->isEnabled(), control.enabled());
    Compare{f}(control, row);
  });
}

}  // namespace memmerge::ui::qt::testing
