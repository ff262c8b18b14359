#include "ui/qt/message_box.h"

namespace memmerge::ui::qt {

std::unique_ptr<QMessageBox> MakeMessageBox(QWidget* parent, const std::string& text, const std::string& title) {
  // The model breaks lines with a lone carriage return; Qt breaks them at line feeds.
  QString shown = QString::fromStdString(text);
  shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  auto box =
      std::make_unique<QMessageBox>(QMessageBox::NoIcon, QString::fromStdString(title), shown, QMessageBox::Ok, parent);
  box->setTextFormat(Qt::PlainText);
  box->setWindowModality(Qt::ApplicationModal);
  return box;
}

void ShowModalMessage(QWidget* parent, const std::string& text, const std::string& title) {
  MakeMessageBox(parent, text, title)->exec();
}

}  // namespace memmerge::ui::qt
