#pragma once

#include <array>
#include <cstdint>

#include "ui/form01_layout.h"

namespace memmerge::ui {

/// The window's icon: 16 x 16 pixels in 16 colours, given toolkit-free as a palette and
/// one palette index per pixel, so that every view makes its platform's icon from the
/// same picture (an image for Qt, a 4-bit bitmap for Win32). It shows a recorder's
/// screen with two channels' waveforms.
struct IconImage {
  static constexpr int kSize = 16;
  /// The sizes in pixels the programs carry the icon in: the title bar's, the task
  /// switcher's and Explorer's at 96 dpi, and the larger ones at 144 dpi. Each is the
  /// picture enlarged by whole pixels (a block of 2 x 2 or 3 x 3 per pixel), so that the
  /// lines stay as sharp as in the 16 x 16 picture.
  static constexpr int kSizes[] = {16, 32, 48};
  /// The 16 colours of the recorders' home platform, in its order: black, maroon, green,
  /// olive, navy, purple, teal, silver, grey, red, lime, yellow, blue, fuchsia, aqua,
  /// white.
  std::array<Rgb, 16> palette;
  /// Row by row from the top, each row from the left.
  std::array<std::uint8_t, kSize * kSize> pixels;

  std::uint8_t IndexAt(int x, int y) const { return pixels[static_cast<std::size_t>(y * kSize + x)]; }
  Rgb ColourAt(int x, int y) const { return palette[IndexAt(x, y)]; }
  /// The colour at (x, y) of the icon drawn size x size pixels, size one of kSizes.
  Rgb ColourAt(int x, int y, int size) const { return ColourAt(x * kSize / size, y * kSize / size); }
};

const IconImage& WindowIcon();

}  // namespace memmerge::ui
