#pragma once

#include <windows.h>

#include <map>
#include <string>
#include <tuple>

#include "ui/form01_layout.h"

namespace memmerge::ui::win32 {

/// The system's message font at the dpi, asked for with the Japanese character set so
/// that a system without the named font puts in a Japanese one; null when the system
/// does not give its metrics. The caller deletes it.
HFONT MessageFont(int dpi);

/// The fonts of one window at one dpi, made on first use and deleted with the object.
/// A font is asked for by the name the window's table gives; Japanese is asked for as
/// its character set, so that where the named font is missing (an English Windows
/// without "ＭＳ ゴシック", the raster "System" font) the system puts in a Japanese
/// font of its own rather than drawing empty boxes.
class WindowFonts {
 public:
  explicit WindowFonts(int dpi) : dpi_(dpi) {}
  ~WindowFonts();
  WindowFonts(const WindowFonts&) = delete;
  WindowFonts& operator=(const WindowFonts&) = delete;

  int dpi() const { return dpi_; }

  /// The font as the table names it.
  HFONT Font(const FontSpec& spec) { return Make(spec, 0, 0); }
  /// The font at a height of pixels rather than its size.
  HFONT FontOfPixels(const FontSpec& spec, int pixels) { return Make(spec, pixels, 0); }

  /// The font narrowed so that text fits into room pixels; as named when it fits. Below
  /// about half its width a text is no longer read easily, and is cut off instead.
  HFONT Fitted(const FontSpec& spec, const std::wstring& text, int room);

  /// The font made smaller until a line of it is no taller than height pixels: a
  /// frame's caption that would run into the controls under it.
  HFONT NoTallerThan(const FontSpec& spec, int height);

  /// The width of text in a font, in pixels.
  static int TextWidth(HFONT font, const std::wstring& text);
  static TEXTMETRICW Metrics(HFONT font);

 private:
  HFONT Make(const FontSpec& spec, int pixels, int width);

  int dpi_;
  std::map<std::tuple<std::string, int, bool, bool, int>, HFONT> fonts_;  // family, height, bold, italic, width
};

}  // namespace memmerge::ui::win32
