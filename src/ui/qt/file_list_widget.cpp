/*
 * Reports a key press that makes another item current to the handler; current changes made any
 * other way never reach it.
 */
#include "ui/qt/file_list_widget.h"

namespace memmerge::ui::qt {

void FileListWidget::keyPressEvent(QKeyEvent* event) {
  QListWidgetItem* before = currentItem();
  QListWidget::keyPressEvent(event);
  QListWidgetItem* after = currentItem();
  if (after != nullptr && after != before && on_keyboard_move_) on_keyboard_move_(after);
}

}  // namespace memmerge::ui::qt
