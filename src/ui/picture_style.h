#pragma once

#include <array>
#include <string_view>

#include "ui/form01_layout.h"

namespace memmerge::ui {

/// How a waveform picture looks, the same in every painter (Qt's, the Win32 one): sizes
/// in pixels of the device drawn on, fonts by pixel size, so that a picture reads the
/// same at any resolution the device reports.
struct PictureStyle {
  int margin = 8;
  int text_pixels = 12;
  int box_padding = 3;
  int item_gap = 12;
  int strip_gap = 6;
  int trigger_mark_height = 14;
  int tick_length = 4;
  int time_tick_spacing = 80;  // at least, between two time labels
  int value_tick_gap = 6;      // at least, between two value labels, beyond a line of text
  int label_gap = 6;
  std::string_view font = "ＭＳ Ｐゴシック";

  Rgb ground{255, 255, 255};
  Rgb text{0, 0, 0};
  Rgb frame{150, 150, 150};
  Rgb grid{228, 228, 228};
  Rgb zero_line{170, 170, 170};
  Rgb trigger{220, 0, 0};
  Rgb value_back = kValueLabelBack;  // the window's value labels' cyan
  // Dark enough on white, none of them the trigger's red; channel c takes c modulo 8.
  std::array<Rgb, 8> traces{
      Rgb{0, 64, 192},  Rgb{0, 128, 0},  Rgb{128, 0, 160}, Rgb{160, 80, 0},
      Rgb{0, 128, 128}, Rgb{64, 64, 64}, Rgb{96, 96, 0},   Rgb{192, 0, 128},
  };

  // The cursors and what belongs to them; neither the trigger's red nor a trace's colour.
  Rgb cursor_a{0, 150, 220};
  Rgb cursor_b{230, 120, 0};
  Rgb readout_back{255, 255, 240};
  Rgb selection{200, 220, 255};
  int dot_radius = 2;

  const Rgb& TraceOf(int channel) const { return traces[static_cast<std::size_t>(channel) % traces.size()]; }
};

/// The one style both painters draw with.
inline constexpr PictureStyle kPictureStyle{};

}  // namespace memmerge::ui
