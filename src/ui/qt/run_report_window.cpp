/*
 * Shows a run's report in a non-modal dialog owned by the parent, reusing one that is already
 * open. The dialog is found among the parent's direct children by object name. A new one is built
 * only when none exists or it lacks its text view. Either way its title and text are refreshed and
 * it is brought to the front.
 */
#include "ui/qt/run_report_window.h"

#include <QDialogButtonBox>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace memmerge::ui::qt {
namespace {

constexpr int kWidth = 720;
constexpr int kHeight = 320;

}  // namespace

QDialog* ShowRunReport(QWidget* parent, const RunReport& report) {
  auto* dialog = parent->findChild<QDialog*>(QStringLiteral("RunReport"), Qt::FindDirectChildrenOnly);
  QPlainTextEdit* text = dialog ? dialog->findChild<QPlainTextEdit*>() : nullptr;
  if (!dialog || !text) {
    dialog = new QDialog(parent);
    dialog->setObjectName(QStringLiteral("RunReport"));
    // A closed dialog is deleted, so the next report after a close builds a new one.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::NonModal);
    text = new QPlainTextEdit(dialog);
    text->setObjectName(QStringLiteral("RunReportText"));
    text->setReadOnly(true);
    // Wrapped to the window, so that every reason shows; a copy keeps one line each.
    text->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    auto* layout = new QVBoxLayout(dialog);
    layout->addWidget(text, 1);
    layout->addWidget(buttons);
    dialog->resize(kWidth, kHeight);
  }
  dialog->setWindowTitle(QString::fromStdString(Japanese(Msg(MessageId::RunReportTitle))));
  text->setPlainText(QString::fromStdString(report.JapaneseText("\n")));
  dialog->show();
  dialog->raise();
  dialog->activateWindow();
  return dialog;
}

}  // namespace memmerge::ui::qt
