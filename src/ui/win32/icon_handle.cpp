/*
 * Builds the program's window icon as system icon handles, one per size and made on first request.
 * WindowIconHandle picks a size from the system metric and keeps each handle in a function-static
 * table. MakeIcon draws the icon image pixel by pixel into a 32-bit colour bitmap and pairs it
 * with an all-zero mask. The handles are never destroyed, so callers may hold them for the rest of
 * the program.
 */
#include "ui/win32/icon_handle.h"

#include <cstdint>
#include <iterator>
#include <vector>

#include "ui/window_icon.h"

namespace memmerge::ui::win32 {
namespace {

HICON MakeIcon(int size) {
  const IconImage& image = WindowIcon();
  // 32-bit colour, every pixel opaque: the mask is all zeros.
  std::vector<std::uint32_t> colours(static_cast<std::size_t>(size * size));
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      const Rgb rgb = image.ColourAt(x, y, size);
      // Packs one pixel with the alpha byte set to opaque above red, green and blue; for example
      // red 0x12, green 0x34, blue 0x56 gives 0xFF123456.
      colours[static_cast<std::size_t>(y * size + x)] = 0xFF000000u | static_cast<std::uint32_t>(rgb.red) << 16 |
                                                        static_cast<std::uint32_t>(rgb.green) << 8 |
                                                        static_cast<std::uint32_t>(rgb.blue);
    }
  }
  // Rows of the mask are padded to 16 bits.
  const std::vector<std::uint8_t> mask(static_cast<std::size_t>((size + 15) / 16 * 2 * size), 0);
  ICONINFO info{};
  info.fIcon = TRUE;
  info.hbmColor = ::CreateBitmap(size, size, 1, 32, colours.data());
  info.hbmMask = ::CreateBitmap(size, size, 1, 1, mask.data());
  // The icon is built from the two bitmaps, so both are deleted right after, whether or not
  // creation succeeded.
  HICON made = ::CreateIconIndirect(&info);
  ::DeleteObject(info.hbmColor);
  ::DeleteObject(info.hbmMask);
  return made;
}

}  // namespace

HICON WindowIconHandle(int size_metric) {
  static HICON icons[std::size(IconImage::kSizes)] = {};
  const int wanted = ::GetSystemMetrics(size_metric);
  // Starts at the last size, which is kept when no size reaches the wanted one.
  std::size_t chosen = std::size(IconImage::kSizes) - 1;
  for (std::size_t i = 0; i < std::size(IconImage::kSizes); ++i) {
    if (IconImage::kSizes[i] >= wanted) {
      chosen = i;
      break;
    }
  }
  // A failed creation leaves the slot null, so the next call for that size tries again.
  if (!icons[chosen]) icons[chosen] = MakeIcon(IconImage::kSizes[chosen]);
  return icons[chosen];
}

}  // namespace memmerge::ui::win32
