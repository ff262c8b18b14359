#pragma once

#include <QMessageBox>
#include <memory>
#include <string>

namespace memmerge::ui::qt {

/// A message box as the window model asks for one: the text (its carriage returns as
/// line breaks), the title, one OK button, no icon, modal for the whole application.
std::unique_ptr<QMessageBox> MakeMessageBox(QWidget* parent, const std::string& text, const std::string& title);

/// Shows such a box and returns once the user has closed it.
void ShowModalMessage(QWidget* parent, const std::string& text, const std::string& title);

}  // namespace memmerge::ui::qt
