#pragma once

#include <cstddef>
#include <cstdint>

namespace memmerge {

/// Memory for a large table of sample words. Large buffers are mapped straight from the
/// system and asked for huge pages: a merge touches every byte of tables of tens of
/// megabytes once, and page faults would otherwise cost as much as the copying.
/// Throws std::bad_alloc when the memory cannot be had.
class PageBuffer {
 public:
  PageBuffer() = default;
  /// bytes of memory, all zero when zeroed is true (large buffers always are).
  PageBuffer(std::size_t bytes, bool zeroed);
  PageBuffer(PageBuffer&& other) noexcept;
  PageBuffer& operator=(PageBuffer&& other) noexcept;
  PageBuffer(const PageBuffer&) = delete;
  PageBuffer& operator=(const PageBuffer&) = delete;
  ~PageBuffer();

  std::uint8_t* data() { return data_; }
  const std::uint8_t* data() const { return data_; }
  std::size_t size() const { return size_; }

 private:
  void Release();

  std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
  bool mapped_ = false;
};

}  // namespace memmerge
