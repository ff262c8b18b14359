#pragma once

#include <cassert>
#include <memory>
#include <vector>

namespace memmerge::ui {

/// The elements of one control array, indexed 0 .. size - 1 by the window's index rule.
/// Elements stay at one address for the window's lifetime, so views may watch them.
template <class T>
class ControlArray {
 public:
  /// make(index) creates the element of that index as a std::unique_ptr<T>.
  template <class Make>
  ControlArray(int size, Make make) {
    for (int index = 0; index < size; ++index) elements_.push_back(make(index));
  }

  T& operator()(int index) {
    assert(index >= 0 && index < size());
    return *elements_[static_cast<std::size_t>(index)];
  }
  const T& operator()(int index) const {
    assert(index >= 0 && index < size());
    return *elements_[static_cast<std::size_t>(index)];
  }
  int size() const { return static_cast<int>(elements_.size()); }

 private:
  std::vector<std::unique_ptr<T>> elements_;
};

}  // namespace memmerge::ui
