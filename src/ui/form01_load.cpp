// Start-up: where the window appears and the About message.
#include "ui/about_text.h"
#include "ui/form01.h"

namespace memmerge::ui {
namespace {

// Two twips beyond the screen's top and left edges: the corner itself, whatever the
// window's border draws.
constexpr float kStartLeft = -2.0F;
constexpr float kStartTop = -2.0F;

}  // namespace

void Form01::Form_Load() {
  top_ = kStartTop;
  left_ = kStartLeft;
  NotifyObservers();
  // Shown before the message, so that the window stands behind it.
  visible_ = true;
  NotifyObservers();
  ShowModalMessage(AboutText(), std::string(kAboutTitle));
}

void Form01::ShowModalMessage(const std::string& text, const std::string& title) {
  if (!message_box_) return;
  modal_message_open_ = true;
  message_box_(text, title);
  modal_message_open_ = false;
}

}  // namespace memmerge::ui
