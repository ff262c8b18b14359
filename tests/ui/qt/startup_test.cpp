/*
 * Tests start-up: Form_Load must place the window at the top left and show it before the About
 * message, the About box must be modal with only Ok and plain text, and Form_Load must not return
 * until the real box is closed while the window ignores clicks. The first test swaps in a message
 * handler to see the window's state at the moment the message is due. The third keeps the real box
 * and drives it from a zero-delay timer. The last starts the GUI binary itself and expects it to
 * refuse arguments.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTimer>
#include <string>
#include <vector>

#include "ui/about_text.h"
#include "ui/qt/message_box.h"
#include "window_test_support.h"

namespace memmerge::ui::qt::testing {
namespace {

TEST(WindowStartUp, TheWindowIsPlacedAndShownBeforeTheAboutMessage) {
  WindowFixture f;
  EXPECT_FALSE(f.window.isVisible());
  std::vector<std::string> seen;
  // The handler runs at the moment the About message is due, so what it records is what Form_Load
  // did before showing it.
  f.form.SetMessageBoxHandler([&](const std::string& text, const std::string& title) {
    seen.push_back(f.window.isVisible() ? "window shown" : "window hidden");
    seen.push_back(f.window.pos() == QPoint(0, 0) ? "at the top left" : "elsewhere");
    EXPECT_EQ(text, AboutText());
    EXPECT_EQ(title, "ソフトウェアについて");
  });
  f.form.Form_Load();
  // Two entries mean the handler ran exactly once.
  EXPECT_EQ(seen, (std::vector<std::string>{"window shown", "at the top left"}));
  EXPECT_EQ(f.window.windowTitle().toStdString(), "メモリーハイコーダ波形データの合成(2012/10/06)");
}

TEST(WindowStartUp, TheAboutBoxIsModalWithOnlyOkAndNoIcon) {
  WindowFixture f;
  // The box is built and inspected without being shown, so no event loop is needed here.
  const auto box = MakeMessageBox(&f.window, AboutText(), std::string(kAboutTitle));
  EXPECT_EQ(box->windowTitle().toStdString(), "ソフトウェアについて");
  EXPECT_EQ(box->icon(), QMessageBox::NoIcon);
  EXPECT_EQ(box->standardButtons(), QMessageBox::StandardButtons(QMessageBox::Ok));
  EXPECT_EQ(box->textFormat(), Qt::PlainText);
  EXPECT_EQ(box->windowModality(), Qt::ApplicationModal);
  // The model's lone carriage returns become the box's line breaks, nothing else changes.
  QString expected = QString::fromStdString(AboutText());
  // The expected text is the model's text with each carriage return turned into a line break, so
  // any other change by the box fails the comparison.
  expected.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  EXPECT_EQ(box->text(), expected);
  // A count fixed by AboutText: thirteen line breaks once every carriage return is turned into
  // one.
  EXPECT_EQ(box->text().count(QLatin1Char('\n')), 13);
}

TEST(WindowStartUp, FormLoadWaitsForTheRealBoxToBeClosed) {
  WindowFixture f;  // keeps the window's own message box
  QString title;
  bool window_shown = false;
  bool clicked_while_open = false;
  // A zero-delay timer fires once an event loop runs; inside Form_Load that is the modal box's
  // loop, so the lambda sees the box open. A failed assertion here leaves only the lambda.
  QTimer::singleShot(0, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    title = box->windowTitle();
    window_shown = f.window.isVisible();
    // The window answers nothing while the box is open.
    f.Widget(f.form.Command5())->click();
    clicked_while_open = f.form.end_requested();
    // Pressing Ok ends the box's loop, which lets Form_Load return.
    box->button(QMessageBox::Ok)->click();
  });
  f.form.Form_Load();
  EXPECT_EQ(title.toStdString(), "ソフトウェアについて");
  EXPECT_TRUE(window_shown);
  EXPECT_FALSE(clicked_while_open);
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST(WindowStartUp, TheWindowTakesNoCommandLine) {
  QProcess gui;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  // The offscreen platform lets the binary start without a display.
  environment.insert("QT_QPA_PLATFORM", "offscreen");
  gui.setProcessEnvironment(environment);
  gui.start(MEMMERGE_GUI_PATH, {"merge", "--master", "a"});
  // Only a guard: a window that took the arguments would wait for its About box.
  if (!gui.waitForFinished(60000)) {
    gui.kill();
    gui.waitForFinished();
    FAIL() << "memmerge-gui started despite its arguments";
  }
  EXPECT_EQ(gui.exitStatus(), QProcess::NormalExit);
  // Refusing the arguments is a normal exit with code 2 and the message on standard error.
  EXPECT_EQ(gui.exitCode(), 2);
  EXPECT_TRUE(gui.readAllStandardError().contains("memmerge-gui: takes no arguments"));
}

}  // namespace
}  // namespace memmerge::ui::qt::testing
