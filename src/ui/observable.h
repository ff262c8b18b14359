#pragma once

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace memmerge::ui {

/// Something a view watches. Observers run synchronously, in the order they were added,
/// right after a property changed, so that a view can repaint at once: the status of a
/// long operation is repainted while the operation still runs on the same thread.
class Observable {
 public:
  using Observer = std::function<void()>;
  using Token = std::uint64_t;

  /// Adds an observer; the token removes it again.
  Token Observe(Observer observer);
  void Unobserve(Token token);

 protected:
  Observable() = default;
  // Observers hold the address of what they watch.
  Observable(const Observable&) = delete;
  Observable& operator=(const Observable&) = delete;
  ~Observable() = default;

  void NotifyObservers() const;

 private:
  std::vector<std::pair<Token, Observer>> observers_;
  Token next_token_ = 1;
};

}  // namespace memmerge::ui
