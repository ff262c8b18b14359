/*
 * Owns a byte buffer that comes from the platform's page allocation at 4 MiB and above and from
 * new[] below, and mapped_ records which so Release returns it the same way. Moves hand over the
 * pointer and leave the source empty.
 */
#include "base/page_buffer.h"

#include <cstring>
#include <new>
#include <utility>

#include "base/platform/platform.h"

namespace memmerge {
namespace {

// Below this, the ordinary heap is as good and maps nothing.
constexpr std::size_t kMappedFrom = std::size_t{4} << 20;

}  // namespace

PageBuffer::PageBuffer(std::size_t bytes, bool zeroed) : size_(bytes) {
  if (bytes >= kMappedFrom) {
    void* memory = platform::AllocatePages(bytes);
    if (memory == nullptr) throw std::bad_alloc();
    data_ = static_cast<std::uint8_t*>(memory);
    mapped_ = true;
    return;
  }
  // A zero-byte request still gets one byte, so data_ is non-null and Release takes the delete[]
  // path.
  data_ = new std::uint8_t[bytes == 0 ? 1 : bytes];
  if (zeroed) std::memset(data_, 0, bytes);
}

PageBuffer::PageBuffer(PageBuffer&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      mapped_(std::exchange(other.mapped_, false)) {}

PageBuffer& PageBuffer::operator=(PageBuffer&& other) noexcept {
  if (this != &other) {
    // The buffer's own memory is freed before the other's is taken over.
    Release();
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    mapped_ = std::exchange(other.mapped_, false);
  }
  return *this;
}

PageBuffer::~PageBuffer() { Release(); }

void PageBuffer::Release() {
  if (data_ == nullptr) return;
  if (mapped_) {
    // FreePages gets size_, the size that was mapped.
    platform::FreePages(data_, size_);
  } else {
    delete[] data_;
  }
  data_ = nullptr;
}

}  // namespace memmerge
