#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace memmerge::ui {

/// How a control is drawn. A value label is a label that shows a value on a coloured
/// ground inside a single-line border.
enum class LayoutKind {
  Label,
  ValueLabel,
  TextBox,
  CheckBox,
  CommandButton,
  Frame,
  DriveList,
  DirectoryList,
  FileList
};

enum class TextAlignment { Left, Centre, Right };

/// A label whose width follows its text keeps one edge where the table puts it.
enum class AutoSize { None, KeepLeftEdge, KeepRightEdge };

struct Rgb {
  int red = 0;
  int green = 0;
  int blue = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

/// A font as the window names it. Where the family is not installed the view puts in
/// a Japanese Gothic font of the same kind (fixed or proportional pitch).
struct FontSpec {
  std::string family;
  double points = 0;
  bool bold = false;
  bool italic = false;
  friend bool operator==(const FontSpec&, const FontSpec&) = default;
};

/// Where and how one control is drawn. Positions and sizes are in twips (1/1440 inch)
/// relative to the client area of the container: the window, or a frame.
struct ControlLayout {
  std::string name;
  std::optional<int> index;  // empty for a single control
  LayoutKind kind = LayoutKind::Label;
  std::string container;  // a frame's name; empty for the window
  std::optional<int> container_index;
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  std::string caption;  // the caption or text at start
  FontSpec font;
  TextAlignment alignment = TextAlignment::Left;
  AutoSize auto_size = AutoSize::None;
  std::optional<Rgb> fore_colour;  // empty: the platform's text colour
  std::optional<Rgb> back_colour;  // empty: transparent on the container
  bool border = false;
  bool visible = true;

  /// "Label15(4)", "Command4": the window's way of writing a control.
  std::string display_name() const;
};

struct WindowLayout {
  std::string caption;
  int client_width = 0;   // twips
  int client_height = 0;  // twips
  FontSpec font;          // for controls that name no font of their own
};

/// Background of every value label.
inline constexpr Rgb kValueLabelBack{0, 255, 255};
/// Background of the selected file names.
inline constexpr Rgb kFileNameBack{128, 255, 255};

const WindowLayout& Form01WindowLayout();

/// Every control the window draws, the static captions included, in creation order:
/// a frame before what it holds, and within a container what comes later lies above
/// what comes earlier.
const std::vector<ControlLayout>& Form01Layout();

/// The row of a control; null when the window draws no such control.
const ControlLayout* FindLayout(std::string_view name, std::optional<int> index = std::nullopt);

/// Twips to device-independent pixels at a screen's logical dots per inch: 15 twips
/// per pixel at 96 dpi, rounded to the nearest pixel.
int TwipsToPixels(int twips, double dpi);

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

}  // namespace memmerge::ui
