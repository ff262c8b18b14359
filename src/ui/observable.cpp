#include "ui/observable.h"

#include <algorithm>

namespace memmerge::ui {

Observable::Token Observable::Observe(Observer observer) {
  const Token token = next_token_++;
  observers_.emplace_back(token, std::move(observer));
  return token;
}

void Observable::Unobserve(Token token) {
  std::erase_if(observers_, [token](const auto& entry) { return entry.first == token; });
}

void Observable::NotifyObservers() const {
  // A copy, so that an observer may add or remove observers while it runs.
  const auto observers = observers_;
  for (const auto& [token, observer] : observers) observer();
}

}  // namespace memmerge::ui
