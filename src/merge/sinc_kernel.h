#pragma once

#include <vector>

namespace memmerge {

/// A Kaiser-windowed sinc interpolation kernel in polyphase form: the weights of the
/// slave rows around a position, for 512 fractions between two slave samples, with the
/// weights between them interpolated. Its band follows the lower of the two rates: with a
/// slave slower than the master (or as fast) it passes 0.35 of the slave's rate and stops
/// the images from 0.65 on; with a faster slave it passes 0.4 of the master's rate and
/// stops from the master's Nyquist frequency on, so that nothing folds into the master's
/// band. Pass band ripple and stop band lie about 90 dB down. The tables are computed
/// with plain arithmetic alone, so every system builds the same weights.
class SincKernel {
 public:
  /// For a slave of ratio slave samples per master sample (R_S (1 + drift) / R_M).
  explicit SincKernel(double ratio);

  /// Slave rows weighed for one position: an even number.
  int taps() const { return taps_; }
  /// A position i + fraction weighs rows i - before() .. i - before() + taps() - 1.
  int before() const { return taps_ / 2 - 1; }

  /// The weights for a fraction (0 <= fraction < 1) into out[0 .. taps() - 1]; they sum
  /// to 1 within single precision.
  void Weights(double fraction, float* out) const;

 private:
  int taps_ = 0;
  std::vector<float> table_;  // (kPhases + 1) rows of taps_ weights
};

}  // namespace memmerge
