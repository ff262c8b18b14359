#include "ui/win32/icon_handle.h"

#include <cstdint>
#include <vector>

#include "ui/window_icon.h"

namespace memmerge::ui::win32 {

HICON WindowIconHandle() {
  static HICON icon = [] {
    const IconImage& image = WindowIcon();
    constexpr int kSize = IconImage::kSize;
    // 32-bit colour, every pixel opaque: the mask is all zeros.
    std::vector<std::uint32_t> colours(kSize * kSize);
    for (int y = 0; y < kSize; ++y) {
      for (int x = 0; x < kSize; ++x) {
        const Rgb rgb = image.ColourAt(x, y);
        colours[static_cast<std::size_t>(y * kSize + x)] = 0xFF000000u | static_cast<std::uint32_t>(rgb.red) << 16 |
                                                           static_cast<std::uint32_t>(rgb.green) << 8 |
                                                           static_cast<std::uint32_t>(rgb.blue);
      }
    }
    const std::vector<std::uint8_t> mask(kSize * kSize / 8, 0);
    ICONINFO info{};
    info.fIcon = TRUE;
    info.hbmColor = ::CreateBitmap(kSize, kSize, 1, 32, colours.data());
    info.hbmMask = ::CreateBitmap(kSize, kSize, 1, 1, mask.data());
    HICON made = ::CreateIconIndirect(&info);
    ::DeleteObject(info.hbmColor);
    ::DeleteObject(info.hbmMask);
    return made;
  }();
  return icon;
}

}  // namespace memmerge::ui::win32
