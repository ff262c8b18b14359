#include "ui/window_icon.h"

#include <string_view>

namespace memmerge::ui {
namespace {

// One hexadecimal digit per pixel, the palette index: a grey bezel around a black
// screen, the first channel's sine in aqua above a dotted green division line, the
// second channel's pulses in yellow below it.
constexpr std::string_view kPicture[IconImage::kSize] = {
    "8888888888888888",  //
    "8000000000000008",  //
    "800EEE0000000008",  //
    "80E000E0000000E8",  //
    "8E00000E00000E08",  //
    "80000000E000E008",  //
    "800000000EEE0008",  //
    "8020202020202028",  //
    "8000000000000008",  //
    "8000BBBBB00BBBB8",  //
    "8000B000B00B0008",  //
    "8000B000B00B0008",  //
    "8000B000B00B0008",  //
    "8BBBB000BBBB0008",  //
    "8000000000000008",  //
    "8888888888888888",  //
};

constexpr bool IsPaletteIndex(char digit) { return (digit >= '0' && digit <= '9') || (digit >= 'A' && digit <= 'F'); }

constexpr bool IsWholePicture() {
  for (std::string_view row : kPicture) {
    if (row.size() != IconImage::kSize) return false;
    for (char digit : row) {
      if (!IsPaletteIndex(digit)) return false;
    }
  }
  return true;
}
static_assert(IsWholePicture(), "every row holds 16 palette indexes");

constexpr std::uint8_t HexDigit(char digit) {
  return static_cast<std::uint8_t>(digit <= '9' ? digit - '0' : digit - 'A' + 10);
}

constexpr IconImage MakeIcon() {
  IconImage icon{
      {{{0, 0, 0},
        {128, 0, 0},
        {0, 128, 0},
        {128, 128, 0},
        {0, 0, 128},
        {128, 0, 128},
        {0, 128, 128},
        {192, 192, 192},
        {128, 128, 128},
        {255, 0, 0},
        {0, 255, 0},
        {255, 255, 0},
        {0, 0, 255},
        {255, 0, 255},
        {0, 255, 255},
        {255, 255, 255}}},
      {},
  };
  for (int y = 0; y < IconImage::kSize; ++y) {
    for (int x = 0; x < IconImage::kSize; ++x) {
      icon.pixels[static_cast<std::size_t>(y * IconImage::kSize + x)] = HexDigit(kPicture[y][x]);
    }
  }
  return icon;
}

constexpr IconImage kIcon = MakeIcon();

}  // namespace

const IconImage& WindowIcon() { return kIcon; }

}  // namespace memmerge::ui
