#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/message.h"
#include "export/sample_selection.h"
#include "export/window_measure.h"
#include "ui/min_max_pyramid.h"
#include "ui/plot_geometry.h"
#include "ui/waveform.h"

namespace memmerge::ui {

/// A key of the preview that the model answers.
enum class PreviewKey { Left, Right, Home, ZoomIn, ZoomOut, Escape };

/// What an export from the preview takes.
enum class ExportScope { Whole, Cursors, Visible };

/// What a press of the mouse on the plot means.
enum class PressKind {
  Plain,   // a click sets a cursor, a drag pans (or moves the cursor it starts on)
  Second,  // Shift: cursor B
  Select,  // the right button, or Ctrl: drag over a time window to zoom into it
};

/// Which samples the plot shows and how: by pixel columns (the extremes of each), as a
/// line through every sample, and with a dot on each where a sample spans pixels.
struct VisibleSamples {
  std::int64_t first = 0;
  std::int64_t count = 0;
  SampleAxis axis{0, 0};  // over the visible samples: sample first is its sample 0
  bool dots = false;
};

/// Per channel, what the cursors read; unset where a cursor is not set.
struct ChannelReadout {
  std::int64_t channel = 0;
  std::optional<double> at_a;
  std::optional<double> at_b;
  std::optional<double> delta;            // at_b - at_a
  std::optional<ChannelMeasure> between;  // the samples from A to B, both included; unset when none lies there
};

struct CursorReadout {
  std::optional<double> a;  // seconds from the trigger
  std::optional<double> b;
  std::optional<double> delta_t;    // b - a
  std::optional<double> frequency;  // 1 / |delta_t|; unset when A and B coincide
  std::vector<ChannelReadout> channels;
};

/// The preview of one recording as an instrument, without a toolkit: the time window it
/// shows (zoom and pan), the value scale of its strips, the two cursors A and B and
/// their readout, and a pair of channels drawn over each other. The views tell it the
/// plot's width, the pointer and the keys, and draw what it answers; the plot's columns
/// are pixel columns from the plot's left edge.
class PreviewModel {
 public:
  /// Reads waveform while it lives; builds the min/max pyramid in one pass.
  explicit PreviewModel(const Waveform& waveform);

  const Waveform& waveform() const { return waveform_; }
  const MinMaxPyramid& pyramid() const { return pyramid_; }

  // --- The time window -----------------------------------------------------------
  /// The plot's width in pixel columns; the time window stays.
  void SetPlotWidth(int columns);
  int plot_width() const { return columns_; }
  std::int64_t first() const { return first_; }
  std::int64_t count() const { return count_; }
  bool whole() const { return first_ == 0 && count_ == waveform_.sample_count(); }
  /// Shows samples first .. first + count - 1, kept inside the record and to at least
  /// the fewest samples a zoom goes to.
  void ShowSamples(std::int64_t first, std::int64_t count);
  void ShowAll();
  /// Zooms in (factor > 1) or out around column x: the time under x stays under x.
  void ZoomAt(double factor, double x);
  /// A turn of the mouse wheel over column x, in the wheel's units (120 a notch, away
  /// from the user positive): each notch zooms in by 1.25, towards the user out.
  void Wheel(int delta, double x);
  /// Zooms into the samples of columns x0 .. x1 (in either order).
  void ZoomToColumns(int x0, int x1);
  /// Moves the window by a number of columns (positive: later times).
  void PanColumns(double columns);
  /// Answers a key; false when the key changes nothing.
  bool Key(PreviewKey key);

  VisibleSamples Visible() const;
  /// Seconds from the trigger at the middle of column x (fractional columns between).
  double TimeAtColumn(double x) const;
  /// The column (fractional) where a time lies; outside 0 .. width when not shown.
  double ColumnOfTime(double seconds) const;
  /// The extremes of every channel in every column of the visible window, by the
  /// pyramid: [channel][column]. Empty while the window is not drawn by columns. Kept
  /// until the window or the plot's width changes, so that repainting the same view
  /// costs only the drawing.
  const std::vector<std::vector<ColumnRange>>& VisibleColumns() const;

  // --- Strips and value scales ---------------------------------------------------
  /// Channels drawn in one strip: every channel alone, but the overlaid pair together
  /// in the strip of the first.
  std::vector<std::vector<int>> Strips() const;
  /// Draws channel second into the strip of first (channels of the data section); an
  /// unset pair or one channel twice draws each alone.
  void SetOverlay(std::optional<std::pair<int, int>> pair);
  std::optional<std::pair<int, int>> overlay() const { return overlay_; }
  /// One value span for every strip (the extremes of every channel) rather than each
  /// strip's own.
  void SetCommonScale(bool common) { common_scale_ = common; }
  bool common_scale() const { return common_scale_; }
  /// The physical extremes a strip's axis must hold: its channels' whole record, or
  /// every channel's with a common scale; the record's extremes, so that the axis stays
  /// while the window moves.
  std::pair<double, double> StripExtremes(const std::vector<int>& strip) const;
  /// What one count of channel c is on the axis of strip, which reads in the unit of its
  /// first channel: a channel in millivolts on an axis in volts is a thousandth of its
  /// own. A channel whose unit does not compare with the axis's (volts and amperes,
  /// counts) keeps its own and, with a common scale, stays out of other strips' spans.
  double PerCountOnAxis(int channel, const std::vector<int>& strip) const;

  // --- Cursors -------------------------------------------------------------------
  std::optional<double> cursor_a() const { return a_; }
  std::optional<double> cursor_b() const { return b_; }
  /// Seconds from the trigger; unset clears it.
  void SetCursors(std::optional<double> a, std::optional<double> b);
  void ClearCursors() { SetCursors(std::nullopt, std::nullopt); }
  /// The mouse on the plot: a press at column x, moves, the release. A plain click
  /// sets A, the next B, and once both are set moves the nearer one; a plain drag that
  /// starts within a few columns of a cursor moves it, elsewhere pans the window.
  void Press(double x, PressKind kind);
  void Move(double x);
  void Release(double x);
  /// While a window is being selected, its columns (from, to), for the view to shade.
  std::optional<std::pair<double, double>> Selection() const;

  /// The sample nearest a time, inside the record.
  std::int64_t NearestSample(double seconds) const;
  /// What the cursors read, for every channel of the data section.
  CursorReadout Readout() const;
  /// The readout as lines in either language (the window shows the Japanese): the
  /// times, then one line per channel; empty while no cursor is set.
  std::vector<Message> ReadoutLines() const;

  /// The seconds from and to (both included) that an export of what is seen takes:
  /// unset for the whole record, the cursors' times (ordered) between the cursors, the
  /// first and last visible sample's times for the visible window (and between the
  /// cursors while fewer than two are set: never more than was asked).
  std::optional<std::pair<double, double>> ExportSeconds(ExportScope scope) const;

 private:
  enum class Gesture { None, Click, Pan, DragA, DragB, Select };

  const Waveform& waveform_;
  MinMaxPyramid pyramid_;
  std::vector<ColumnRange> record_extremes_;  // per channel, the whole record
  int columns_ = 1;
  std::int64_t first_ = 0;
  std::int64_t count_ = 0;
  bool common_scale_ = false;
  std::optional<std::pair<int, int>> overlay_;
  std::optional<double> a_;
  std::optional<double> b_;
  RecordingScale readout_scale_;                  // a channel without a physical scale reads in counts
  mutable std::optional<CursorReadout> readout_;  // for the cursors as they are
  struct ReducedWindow {
    std::int64_t first = -1;
    std::int64_t count = -1;
    int columns = -1;
    std::vector<std::vector<ColumnRange>> ranges;  // [channel][column]
  };
  mutable ReducedWindow reduced_;  // for the window as it is

  Gesture gesture_ = Gesture::None;
  double press_x_ = 0;
  double move_x_ = 0;
  std::int64_t press_first_ = 0;
  bool second_ = false;
};

/// A physical quantity as the readout writes it: 5 significant digits and the unit,
/// seconds and hertz with an SI prefix ("1.2346 ms", "812.5 Hz", "-0.25 V").
std::string QuantityText(double value, const std::string& unit);
std::string SecondsText(double seconds);
std::string FrequencyText(double hertz);

}  // namespace memmerge::ui
