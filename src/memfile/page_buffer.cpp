/*
 * Owns one writable buffer of a fixed size. From 4 MiB up it is an anonymous private mapping,
 * released with munmap; below that it is a heap array, released with delete[]. mapped_ records
 * which of the two it is, so that Release, called by the destructor and by move assignment, frees
 * it the matching way.
 */
#include "memfile/page_buffer.h"

#include <sys/mman.h>

#include <cstring>
#include <new>
#include <utility>

namespace memmerge {
namespace {

// Below this, the ordinary heap is as good and maps nothing.
constexpr std::size_t kMappedFrom = std::size_t{4} << 20;

}  // namespace

PageBuffer::PageBuffer(std::size_t bytes, bool zeroed) : size_(bytes) {
  // The zeroed flag is not consulted on this path, because anonymous mappings start out filled
  // with zeros.
  if (bytes >= kMappedFrom) {
    void* memory = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED) throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
    ::madvise(memory, bytes, MADV_HUGEPAGE);  // a hint; without it the buffer still works
#endif
    data_ = static_cast<std::uint8_t*>(memory);
    mapped_ = true;
    return;
  }
  // A zero-byte request still gets one byte, so data_ is non-null and Release deletes it.
  data_ = new std::uint8_t[bytes == 0 ? 1 : bytes];
  if (zeroed) std::memset(data_, 0, bytes);
}

PageBuffer::PageBuffer(PageBuffer&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      mapped_(std::exchange(other.mapped_, false)) {}

PageBuffer& PageBuffer::operator=(PageBuffer&& other) noexcept {
  if (this != &other) {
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
    ::munmap(data_, size_);
  } else {
    delete[] data_;
  }
  data_ = nullptr;
}

}  // namespace memmerge
