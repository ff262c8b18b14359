#pragma once

#include <QListWidget>
#include <functional>

namespace memmerge::ui::qt {

/// A file list that also tells when the user moves to another entry with the keys, as
/// a click would; moves made by the program or by focus tell nothing.
class FileListWidget final : public QListWidget {
 public:
  using QListWidget::QListWidget;

  void OnKeyboardMove(std::function<void(QListWidgetItem*)> handler) { on_keyboard_move_ = std::move(handler); }

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  std::function<void(QListWidgetItem*)> on_keyboard_move_;
};

}  // namespace memmerge::ui::qt
