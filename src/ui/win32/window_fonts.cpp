/*
 * Makes and caches the GDI fonts that one window draws with at its dpi, keyed by family, pixel
 * height, weight, slant and width, so each combination is created once and deleted by the
 * destructor. Font and FontOfPixels both go through Make. Fitted narrows the average character
 * width until a text fits its room, and NoTallerThan steps the pixel height down until a line
 * fits. MessageFont stands apart and hands its font to the caller.
 */
#include "ui/win32/window_fonts.h"

#include <algorithm>

#include "ui/win32/wide_text.h"

namespace memmerge::ui::win32 {
namespace {

// Fitted never asks for a width below this percentage of the named font's average character width;
// a text still too wide at it is left to be cut off.
constexpr int kNarrowestPercent = 55;
// Smaller than this and a frame's caption is no longer read easily.
constexpr int kSmallestCaptionPixels = 8;

}  // namespace

HFONT MessageFont(int dpi) {
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof(metrics);
  if (!::SystemParametersInfoForDpi(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0, static_cast<UINT>(dpi))) {
    return nullptr;
  }
  metrics.lfMessageFont.lfCharSet = SHIFTJIS_CHARSET;
  return ::CreateFontIndirectW(&metrics.lfMessageFont);
}

WindowFonts::~WindowFonts() {
  for (auto& [key, font] : fonts_) ::DeleteObject(font);
}

HFONT WindowFonts::Make(const FontSpec& spec, int pixels, int width) {
  // Zero pixels means the height the spec's size gives at this window's dpi; the resolved height
  // goes into the key, so Font and FontOfPixels at the same height share one handle.
  const int height = pixels > 0 ? pixels : FontPixelHeight(spec, dpi_);
  const auto key = std::make_tuple(std::string(spec.family), height, spec.bold, spec.italic, width);
  if (const auto found = fonts_.find(key); found != fonts_.end()) return found->second;
  // A negative height asks for the em, as the point size means it.
  HFONT font = ::CreateFontW(-height, width, 0, 0, spec.bold ? FW_BOLD : FW_NORMAL, spec.italic, FALSE, FALSE,
                             SHIFTJIS_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                             DEFAULT_PITCH | FF_DONTCARE, Wide(spec.family).c_str());
  fonts_.emplace(key, font);
  return font;
}

TEXTMETRICW WindowFonts::Metrics(HFONT font) {
  HDC dc = ::GetDC(nullptr);
  HGDIOBJ old = ::SelectObject(dc, font);
  TEXTMETRICW metrics{};
  ::GetTextMetricsW(dc, &metrics);
  ::SelectObject(dc, old);
  ::ReleaseDC(nullptr, dc);
  return metrics;
}

int WindowFonts::TextWidth(HFONT font, const std::wstring& text) {
  if (text.empty()) return 0;
  HDC dc = ::GetDC(nullptr);
  HGDIOBJ old = ::SelectObject(dc, font);
  SIZE size{};
  ::GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
  ::SelectObject(dc, old);
  ::ReleaseDC(nullptr, dc);
  return size.cx;
}

HFONT WindowFonts::Fitted(const FontSpec& spec, const std::wstring& text, int room) {
  HFONT named = Font(spec);
  const int needed = TextWidth(named, text);
  if (needed <= room || room <= 0) return named;
  const int average = Metrics(named).tmAveCharWidth;
  // Worked example: room 150 and needed 200 give 75 percent, so an average width of 8 asks for 6;
  // room 50 and needed 200 give 25, raised to 55.
  int percent = std::max(kNarrowestPercent, room * 100 / needed);
  // Rounded down, and once more narrower while rounding still leaves it too wide.
  for (;; --percent) {
    HFONT narrow = Make(spec, 0, std::max(1, average * percent / 100));
    // Each narrower width tried stays in the cache; at 55 percent the font is returned even if the
    // text still overruns.
    if (percent <= kNarrowestPercent || TextWidth(narrow, text) <= room) return narrow;
  }
}

HFONT WindowFonts::NoTallerThan(const FontSpec& spec, int height) {
  int pixels = FontPixelHeight(spec, dpi_);
  HFONT font = Font(spec);
  while (pixels > kSmallestCaptionPixels && Metrics(font).tmHeight > height) font = FontOfPixels(spec, --pixels);
  return font;
}

}  // namespace memmerge::ui::win32
