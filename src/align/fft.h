#pragma once

#include <complex>
#include <cstddef>
#include <span>
#include <vector>

namespace memmerge::align_detail {

/// A radix-2 transform of one power-of-two size, its twiddles computed once. Forward
/// takes exp(-2 pi i n k / N), Inverse exp(+2 pi i n k / N) and divides by N, so that
/// Inverse(Forward(x)) is x.
class Fft {
 public:
  /// size is a power of two, 2 or more.
  explicit Fft(std::size_t size);

  std::size_t size() const { return size_; }
  void Forward(std::span<std::complex<double>> data) const;
  void Inverse(std::span<std::complex<double>> data) const;

 private:
  void Transform(std::span<std::complex<double>> data, bool inverse) const;

  std::size_t size_;
  std::vector<std::complex<double>> twiddles_;  // exp(-2 pi i k / N), k < N/2
  std::vector<std::size_t> reversed_;           // bit-reversed index of each index
};

/// The smallest power of two that is at least n (and 2 or more).
std::size_t FftSizeFor(std::size_t n);

}  // namespace memmerge::align_detail
