#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "ui/control_id.h"

namespace memmerge::ui {

// The window's table: every control of Form01, with where and how it is drawn and what
// it shows at start. The window model creates one control per row and every view one
// widget per row; nothing else lists the controls. Everything here is free of any
// toolkit, so that each view (the Qt window, a Win32 window) scales, colours and stacks
// its widgets by the same rules.

/// Side 0 is the master, side 1 the slave.
inline constexpr int kSides = 2;
/// Channel rows of a side's channel panel.
inline constexpr int kChannelRows = 16;

enum class TextAlignment { Left, Centre, Right };

/// A label whose width follows its text keeps one edge where the table puts it.
enum class AutoSize { None, KeepLeftEdge, KeepRightEdge };

struct Rgb {
  int red = 0;
  int green = 0;
  int blue = 0;
  friend constexpr bool operator==(const Rgb&, const Rgb&) = default;
};

/// A font as the window names it. Where the family is not installed a view puts in a
/// Japanese Gothic font of the same kind (fixed or proportional pitch).
struct FontSpec {
  std::string_view family;
  double points = 0;
  bool bold = false;
  bool italic = false;
  friend constexpr bool operator==(const FontSpec&, const FontSpec&) = default;
};

/// Where and how one control is drawn, and what it shows at start. Positions and sizes
/// are in twips (1/1440 inch) relative to the client area of the container: the window,
/// or a frame.
struct ControlLayout {
  ControlId id;
  std::optional<ControlId> container;  // a frame; empty for the window
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  /// The caption or text at start. Empty for the lists, which start at the model's
  /// directory, and for Text1, which starts in the platform's temporary directory.
  std::string_view caption;
  /// The entries of a combo box, of which the caption is the one chosen at start.
  std::span<const std::string_view> entries;
  FontSpec font;
  TextAlignment alignment = TextAlignment::Left;
  AutoSize auto_size = AutoSize::None;
  std::optional<Rgb> fore_colour;  // empty: the platform's text colour
  std::optional<Rgb> back_colour;  // empty: transparent on the container
  bool border = false;
  bool visible = true;

  ControlKind kind() const { return KindOf(id.name); }
  /// "Label15(4)", "Command4".
  std::string display_name() const { return DisplayName(id); }
};

struct WindowLayout {
  std::string_view caption;
  int client_width = 0;   // twips
  int client_height = 0;  // twips
  FontSpec font;          // for controls that name no font of their own
};

/// Background of every value label.
inline constexpr Rgb kValueLabelBack{0, 255, 255};
/// Background of the selected file names.
inline constexpr Rgb kFileNameBack{128, 255, 255};

const WindowLayout& Form01WindowLayout();

/// Every control of the window, in creation order: a frame before what it holds, and
/// within a container what comes later lies above what comes earlier (the z-order).
std::span<const ControlLayout> Form01Layout();

/// The row of a control; null when the window has no such control.
const ControlLayout* FindLayout(ControlId id);

/// Twips to device-independent pixels at a screen's logical dots per inch: 15 twips
/// per pixel at 96 dpi, rounded to the nearest pixel.
int TwipsToPixels(int twips, double dpi);

/// The height in pixels of a font's em at a screen's logical dots per inch (72 points
/// to the inch), rounded to the nearest pixel: what a view asks of a font by pixels.
int FontPixelHeight(const FontSpec& font, double dpi);

struct PixelRect {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

/// The control's rectangle in pixels as the table puts it.
PixelRect PixelRectOf(const ControlLayout& layout, double dpi);

/// Room left beside the text of a label whose width follows its text: border and a
/// little air on each side.
inline constexpr int kAutoSizeMarginPixels = 4;

/// The rectangle of a control for a text of text_width pixels. A label whose width
/// follows its text grows from the edge the table keeps, never narrower than the table
/// draws it; any other control keeps the table's rectangle.
PixelRect SizedRect(const ControlLayout& layout, int text_width, double dpi);

/// The band at the top of a frame that its caption may fill, in twips: down to the
/// highest control the frame holds (the whole frame when it holds none). A caption
/// drawn taller than this runs into the controls under it.
int CaptionBand(const ControlLayout& frame);

/// Whether a frame's caption font is taller at its size than the frame's caption band.
/// The window's fonts fit their bands but for the raster "System" font, which draws in
/// a smaller cell than its size says; a view that draws such a caption in a stand-in
/// font makes it small enough to fit the band.
bool CaptionFontExceedsBand(const ControlLayout& frame);

}  // namespace memmerge::ui
