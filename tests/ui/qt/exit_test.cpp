/*
 * Tests ending the form window, by its end button or by closing it. Either way the window hides,
 * the form reports the end once, and a later command has no effect. A second test checks that the
 * end leaves a running QApplication event loop with status 0.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>

#include "window_test_support.h"

namespace memmerge::ui::qt::testing {
namespace {

TEST(WindowExit, EndButtonAndClosingTheWindowEndTheProgram) {
  struct Case {
    const char* name;
    std::function<void(WindowFixture&)> end;
  };
  const Case cases[] = {
      {"終　　了", [](WindowFixture& f) { QTest::mouseClick(f.Widget(f.form.Command5()), Qt::LeftButton); }},
      {"window closed", [](WindowFixture& f) { f.window.close(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WindowFixture f;
    f.Load();
    ASSERT_TRUE(f.window.isVisible());
    EXPECT_EQ(f.Widget(f.form.Command5())->text(), "終　　了");
    c.end(f);
    EXPECT_TRUE(f.form.end_requested());
    EXPECT_FALSE(f.window.isVisible());
    EXPECT_EQ(f.ended, 1);
    // Nothing runs any more.
    f.form.Command1().Click();
    // A LastIndex still at -1 shows that Command1 did nothing after the end.
    EXPECT_EQ(f.form.catalogue(0).LastIndex, -1);
  }
}

TEST(WindowExit, EndingLeavesTheEventLoop) {
  memmerge::testing::TempDir dir;
  Form01 form(dir.path());
  Form01Window window(form);  // ends the program the real way
  form.SetMessageBoxHandler({});
  form.Form_Load();
  // A zero-delay timer queues the click so it runs only once exec has started the loop.
  QTimer::singleShot(0, [&] { QTest::mouseClick(window.Widget(form.Command5()), Qt::LeftButton); });
  // Only a guard: a loop that is not left fails here instead of hanging.
  QTimer guard;
  guard.setSingleShot(true);
  QObject::connect(&guard, &QTimer::timeout, [] { QApplication::exit(99); });
  // If the loop is never left, this timer ends it with 99 after a minute, so the check below fails
  // instead of hanging.
  guard.start(60000);
  EXPECT_EQ(QApplication::exec(), 0);
  EXPECT_TRUE(form.end_requested());
  EXPECT_FALSE(window.isVisible());
}

}  // namespace
}  // namespace memmerge::ui::qt::testing
