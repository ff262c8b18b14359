/*
 * A radix-2 transform done in place. The constructor precomputes the twiddle factors and each
 * index's bit-reversed partner. Transform first permutes the data by that table, then runs log2(N)
 * butterfly stages over ever larger blocks. Inverse reuses the same pass with conjugated twiddles
 * and then divides by N.
 */
#include "align/fft.h"

#include <cassert>
#include <cmath>
#include <numbers>
#include <utility>

namespace memmerge::align_detail {

Fft::Fft(std::size_t size) : size_(size), twiddles_(size / 2), reversed_(size) {
  assert(size >= 2 && (size & (size - 1)) == 0);
  // Each twiddle from its own angle: a recurrence would gather rounding over a long
  // transform.
  for (std::size_t k = 0; k < size / 2; ++k) {
    const double angle = -2.0 * std::numbers::pi * static_cast<double>(k) / static_cast<double>(size);
    twiddles_[k] = {std::cos(angle), std::sin(angle)};
  }
  int bits = 0;
  while ((std::size_t{1} << bits) < size) ++bits;
  for (std::size_t i = 0; i < size; ++i) {
    std::size_t r = 0;
    // Reverses i's low bits: for size 8, index 1 (001) maps to 4 (100) and index 6 (110) maps to 3
    // (011).
    for (int b = 0; b < bits; ++b) r |= ((i >> b) & 1) << (bits - 1 - b);
    reversed_[i] = r;
  }
}

void Fft::Forward(std::span<std::complex<double>> data) const { Transform(data, false); }

void Fft::Inverse(std::span<std::complex<double>> data) const {
  Transform(data, true);
  const double scale = 1.0 / static_cast<double>(size_);
  for (auto& value : data) value *= scale;
}

void Fft::Transform(std::span<std::complex<double>> data, bool inverse) const {
  assert(data.size() == size_);
  for (std::size_t i = 0; i < size_; ++i) {
    // Swapping only when i is below its partner moves each pair once; swapping from both ends
    // would undo it.
    if (i < reversed_[i]) std::swap(data[i], data[reversed_[i]]);
  }
  for (std::size_t half = 1; half < size_; half *= 2) {
    // The stride picks every stride-th twiddle, giving exp(-2 pi i k / (2 half)). For size 8 and
    // half 2, k = 1 uses twiddles_[2], which is exp(-i pi/2).
    const std::size_t stride = size_ / (2 * half);
    for (std::size_t start = 0; start < size_; start += 2 * half) {
      for (std::size_t k = 0; k < half; ++k) {
        const std::complex<double> w = twiddles_[k * stride];
        const std::complex<double> t = data[start + k + half];
        // The product written out: std::complex's operator* checks for infinities.
        const double wi = inverse ? -w.imag() : w.imag();
        const std::complex<double> product{w.real() * t.real() - wi * t.imag(), w.real() * t.imag() + wi * t.real()};
        const std::complex<double> u = data[start + k];
        data[start + k] = u + product;
        data[start + k + half] = u - product;
      }
    }
  }
}

std::size_t FftSizeFor(std::size_t n) {
  // Starting at 2 gives 2 for an n of 0 or 1; n = 1000 gives 1024, and n = 1024 stays 1024.
  std::size_t size = 2;
  while (size < n) size *= 2;
  return size;
}

}  // namespace memmerge::align_detail
