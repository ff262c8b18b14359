/*
 * Keeps a preview's view of a waveform: the run of visible samples, the plot's width in columns,
 * up to two time cursors, an optional pair of channels drawn in one strip, and a common-scale
 * switch. Wheel, Key and the Press, Move, Release gestures change the run through ShowSamples,
 * which keeps it inside the record, or the cursors through SetCursors, which keeps them inside its
 * time span. Drawing reads VisibleColumns, reduced by the min-max pyramid built at construction
 * and cached per view. The cursor readout is cached until a cursor moves.
 */
#include "ui/preview_model.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string_view>

#include "ui/waveform_picture.h"

namespace memmerge::ui {
namespace {

// A zoom stops where this many samples fill the plot: a line through them still reads.
constexpr std::int64_t kFewestSamples = 4;
// A press that moves no farther is a click; a cursor this near the pointer is taken.
constexpr double kClickSlack = 3;
constexpr double kCursorReach = 4;
// A sample this many pixels wide gets a dot.
constexpr double kDotSpacing = 4;

// Five significant digits: 0.00123456 reads "0.0012346" and 1234567 reads "1.2346e+06"; a negative
// zero reads "-0" and is shown as "0".
std::string Significant(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.5g", value);
  std::string shown = text;
  if (shown == "-0") shown = "0";
  return shown;
}

// How many of unit to are one of unit from, when both are one unit with or without a
// decimal prefix ("mV" is 0.001 "V"); unset when they are not.
std::optional<double> UnitRatio(const std::string& from, const std::string& to) {
  // Example: from "mV" to "V" matches prefix "m" with rest "V" against prefix "" with the same
  // rest, giving 1e-3 / 1 = 0.001. A prefix that is the whole unit is skipped, so "m" alone is a
  // unit, not a bare prefix.
  if (from == to) return 1.0;
  static const std::pair<std::string_view, double> kPrefixes[] = {{"", 1},     {"k", 1e3},  {"m", 1e-3},
                                                                  {"µ", 1e-6}, {"u", 1e-6}, {"n", 1e-9}};
  for (const auto& [from_prefix, from_size] : kPrefixes) {
    if (!from.starts_with(from_prefix) || from.size() == from_prefix.size()) continue;
    for (const auto& [to_prefix, to_size] : kPrefixes) {
      if (!to.starts_with(to_prefix) || to.size() == to_prefix.size()) continue;
      if (std::string_view(from).substr(from_prefix.size()) == std::string_view(to).substr(to_prefix.size())) {
        return from_size / to_size;
      }
    }
  }
  return std::nullopt;
}

}  // namespace

std::string QuantityText(double value, const std::string& unit) {
  return unit.empty() ? Significant(value) : Significant(value) + " " + unit;
}

// The unit is chosen by magnitude: 0.0025 reads "2.5 ms", and 0 reads "0 s".
std::string SecondsText(double seconds) {
  const double size = std::abs(seconds);
  if (size >= 1 || size == 0) return QuantityText(seconds, "s");
  if (size >= 1e-3) return QuantityText(seconds * 1e3, "ms");
  if (size >= 1e-6) return QuantityText(seconds * 1e6, "µs");
  return QuantityText(seconds * 1e9, "ns");
}

// 2500 reads "2.5 kHz".
std::string FrequencyText(double hertz) {
  const double size = std::abs(hertz);
  if (size >= 1e6) return QuantityText(hertz / 1e6, "MHz");
  if (size >= 1e3) return QuantityText(hertz / 1e3, "kHz");
  return QuantityText(hertz, "Hz");
}

// The whole record's extremes are found once, for StripExtremes. Channels the plot shows in
// "counts" are read out as raw counts, in the unit "count", one per count.
PreviewModel::PreviewModel(const Waveform& waveform)
    : waveform_(waveform), pyramid_(waveform), count_(waveform.sample_count()), readout_scale_(waveform.scale) {
  if (waveform.sample_count() > 0) pyramid_.RangeOf(0, waveform.sample_count(), record_extremes_);
  for (ScaledChannel& channel : readout_scale_.channels) {
    if (PlotScaleOf(channel).unit == "counts") {
      channel.unit = "count";
      channel.units_per_count = 1;
    }
  }
}

// At least 1, since ZoomAt, PanColumns and TimeAtColumn divide by the width.
void PreviewModel::SetPlotWidth(int columns) { columns_ = std::max(1, columns); }

void PreviewModel::ShowSamples(std::int64_t first, std::int64_t count) {
  const std::int64_t samples = waveform_.sample_count();
  // The count stays within [min(4, samples), samples] and the run ends inside the record: with
  // 1000 samples, ShowSamples(990, 50) shows 950 .. 999. An empty record gives 0 and 0.
  count_ = std::clamp<std::int64_t>(count, std::min(kFewestSamples, samples), samples);
  first_ = std::clamp<std::int64_t>(first, 0, samples - count_);
}

void PreviewModel::ShowAll() { ShowSamples(0, waveform_.sample_count()); }

// Keeps the sample under column x under x. With first 0, count 1000, 100 columns, x 50 and factor
// 2: under is 500, the count becomes 500, and first becomes 500 - 50 x 500 / 100 = 250.
void PreviewModel::ZoomAt(double factor, double x) {
  if (!(factor > 0)) return;
  const std::int64_t samples = waveform_.sample_count();
  const double under = static_cast<double>(first_) + x * static_cast<double>(count_) / columns_;
  std::int64_t count = std::llround(static_cast<double>(count_) / factor);
  // At least one sample more or less, so that a zoom never sticks.
  count = factor > 1 ? std::min(count, count_ - 1) : std::max(count, count_ + 1);
  count = std::clamp<std::int64_t>(count, std::min(kFewestSamples, samples), samples);
  ShowSamples(std::llround(under - x * static_cast<double>(count) / columns_), count);
}

void PreviewModel::Wheel(int delta, double x) {
  // Each 120 of delta zooms by 1.25; a negative delta zooms out.
  if (delta != 0) ZoomAt(std::pow(1.25, delta / 120.0), x);
}

// Shows the samples of columns low .. high inclusive, at least one sample. With first 0, count
// 1000 and 100 columns, columns 30 and 10 give samples 100 .. 309.
void PreviewModel::ZoomToColumns(int x0, int x1) {
  const std::int64_t low = std::clamp(std::min(x0, x1), 0, columns_ - 1);
  const std::int64_t high = std::clamp(std::max(x0, x1), 0, columns_ - 1);
  const std::int64_t begin = first_ + low * count_ / columns_;
  const std::int64_t end = std::max(first_ + (high + 1) * count_ / columns_, begin + 1);
  ShowSamples(begin, end - begin);
}

void PreviewModel::PanColumns(double columns) {
  auto shift = static_cast<std::int64_t>(std::llround(columns * static_cast<double>(count_) / columns_));
  // A pan shorter than one sample still moves one: 5 columns at 50 samples over 1000 columns round
  // to 0 and become 1.
  if (shift == 0 && columns != 0) shift = columns > 0 ? 1 : -1;
  ShowSamples(first_ + shift, count_);
}

// Returns whether the visible run changed, or for Escape whether any cursor was cleared. Left and
// Right pan a tenth of the width; the zooms halve or double the count around the middle column.
bool PreviewModel::Key(PreviewKey key) {
  const std::int64_t first = first_;
  const std::int64_t count = count_;
  switch (key) {
    case PreviewKey::Left:
      PanColumns(-columns_ / 10.0);
      break;
    case PreviewKey::Right:
      PanColumns(columns_ / 10.0);
      break;
    case PreviewKey::Home:
      ShowAll();
      break;
    case PreviewKey::ZoomIn:
      ZoomAt(2, columns_ / 2.0);
      break;
    case PreviewKey::ZoomOut:
      ZoomAt(0.5, columns_ / 2.0);
      break;
    case PreviewKey::Escape: {
      const bool set = a_ || b_;
      ClearCursors();
      return set;
    }
  }
  return first != first_ || count != count_;
}

VisibleSamples PreviewModel::Visible() const {
  VisibleSamples visible{first_, count_, SampleAxis(count_, columns_), false};
  // Dots only when the record is drawn as a line and each sample has at least 4 pixels: 100
  // columns dot up to 25 samples.
  visible.dots = !visible.axis.by_columns() && static_cast<double>(columns_) >= kDotSpacing * count_;
  return visible;
}

// With first 0, count 10 and 100 columns, x 5 (the middle of sample 0's ten pixels) gives position
// 0, the time of sample 0.
double PreviewModel::TimeAtColumn(double x) const {
  // Column x's middle lies over the middle of its share of the samples.
  const double position = static_cast<double>(first_) + x * static_cast<double>(count_) / columns_ - 0.5;
  return (position - waveform_.scale.pretrigger_samples) / waveform_.scale.sample_rate_hz;
}

double PreviewModel::ColumnOfTime(double seconds) const {
  const double position = seconds * waveform_.scale.sample_rate_hz + waveform_.scale.pretrigger_samples;
  // The inverse of TimeAtColumn; the position is made relative to the first visible sample.
  return SampleAxis(count_, columns_).XOfPosition(position - static_cast<double>(first_));
}

// Recomputed only when first, count or width changed; the ranges are empty when the run is drawn
// as a line. The returned reference changes on the next call with another view.
const std::vector<std::vector<ColumnRange>>& PreviewModel::VisibleColumns() const {
  if (reduced_.first == first_ && reduced_.count == count_ && reduced_.columns == columns_) return reduced_.ranges;
  reduced_.ranges.clear();
  if (SampleAxis(count_, columns_).by_columns()) reduced_.ranges = pyramid_.Columns(first_, count_, columns_);
  reduced_.first = first_;
  reduced_.count = count_;
  reduced_.columns = columns_;
  return reduced_.ranges;
}

// Each channel gets its own strip except the overlay's second, which joins the first's strip: 4
// channels with overlay (2, 0) give {1}, {2, 0}, {3}.
std::vector<std::vector<int>> PreviewModel::Strips() const {
  std::vector<std::vector<int>> strips;
  const auto channels = static_cast<int>(waveform_.scale.channels.size());
  for (int c = 0; c < channels; ++c) {
    if (overlay_ && c == overlay_->second) continue;
    strips.push_back({c});
    if (overlay_ && c == overlay_->first) strips.back().push_back(overlay_->second);
  }
  return strips;
}

void PreviewModel::SetOverlay(std::optional<std::pair<int, int>> pair) {
  const auto channels = static_cast<int>(waveform_.scale.channels.size());
  const auto inside = [&](int c) { return c >= 0 && c < channels; };
  // A pair naming one channel twice or a channel outside the record clears the overlay.
  if (pair && (pair->first == pair->second || !inside(pair->first) || !inside(pair->second))) pair.reset();
  overlay_ = pair;
}

// Expects a non-empty strip; its first channel's unit is the axis's unit. With the common scale
// on, all channels whose unit converts to it also count, while the strip's own channels always do.
// Each channel's extremes are scaled into the axis's unit before being combined.
std::pair<double, double> PreviewModel::StripExtremes(const std::vector<int>& strip) const {
  std::vector<int> channels = strip;
  if (common_scale_) {
    channels.clear();
    for (std::size_t c = 0; c < record_extremes_.size(); ++c) channels.push_back(static_cast<int>(c));
  }
  const std::string& unit = PlotScaleOf(waveform_.scale.channels[static_cast<std::size_t>(strip.front())]).unit;
  double low = 0;
  double high = 0;
  bool seeded = false;
  for (const int c : channels) {
    const ChannelPlotScale scale = PlotScaleOf(waveform_.scale.channels[static_cast<std::size_t>(c)]);
    const bool own = std::find(strip.begin(), strip.end(), c) != strip.end();
    if (!own && !UnitRatio(scale.unit, unit)) continue;  // another quantity: not on this axis
    const double per_count = PerCountOnAxis(c, strip);
    const ColumnRange& range = record_extremes_[static_cast<std::size_t>(c)];
    low = seeded ? std::min(low, range.min * per_count) : range.min * per_count;
    high = seeded ? std::max(high, range.max * per_count) : range.max * per_count;
    seeded = true;
  }
  return {low, high};
}

double PreviewModel::PerCountOnAxis(int channel, const std::vector<int>& strip) const {
  const ChannelPlotScale scale = PlotScaleOf(waveform_.scale.channels[static_cast<std::size_t>(channel)]);
  const std::string& unit = PlotScaleOf(waveform_.scale.channels[static_cast<std::size_t>(strip.front())]).unit;
  // A channel in "mV" on an axis in "V" gets per_count x 0.001; a unit that does not convert keeps
  // factor 1.
  return scale.per_count * UnitRatio(scale.unit, unit).value_or(1.0);
}

void PreviewModel::SetCursors(std::optional<double> a, std::optional<double> b) {
  // A single cursor is A.
  if (!a) std::swap(a, b);
  const double start = waveform_.TimeOf(0);
  const double end = waveform_.TimeOf(waveform_.sample_count() - 1);
  if (a) a = std::clamp(*a, start, end);
  if (b) b = std::clamp(*b, start, end);
  // The cached readout is dropped only when a cursor really changed.
  if (a != a_ || b != b_) readout_.reset();
  a_ = a;
  b_ = b;
}

// The press position and first_ are kept so that a pan is measured from the press. A Second press
// places A when unset, else B. A Plain press takes a cursor within 4 pixels, A before B, else
// starts a click.
void PreviewModel::Press(double x, PressKind kind) {
  press_x_ = move_x_ = x;
  press_first_ = first_;
  const auto near = [&](const std::optional<double>& cursor) {
    return cursor && std::abs(ColumnOfTime(*cursor) - x) <= kCursorReach;
  };
  switch (kind) {
    case PressKind::Select:
      gesture_ = Gesture::Select;
      return;
    case PressKind::Second:
      if (!a_) {
        SetCursors(TimeAtColumn(x), std::nullopt);
        gesture_ = Gesture::DragA;
      } else {
        SetCursors(a_, TimeAtColumn(x));
        gesture_ = Gesture::DragB;
      }
      return;
    case PressKind::Plain:
      gesture_ = near(a_) ? Gesture::DragA : near(b_) ? Gesture::DragB : Gesture::Click;
      return;
  }
}

// A click becomes a pan past 3 pixels. Each pan step is measured from the press, not from the last
// move, so rounding does not accumulate.
void PreviewModel::Move(double x) {
  move_x_ = x;
  switch (gesture_) {
    case Gesture::Click:
      if (std::abs(x - press_x_) <= kClickSlack) return;
      gesture_ = Gesture::Pan;
      [[fallthrough]];
    case Gesture::Pan:
      ShowSamples(press_first_ - std::llround((x - press_x_) * static_cast<double>(count_) / columns_), count_);
      return;
    case Gesture::DragA:
      SetCursors(TimeAtColumn(x), b_);
      return;
    case Gesture::DragB:
      SetCursors(a_, TimeAtColumn(x));
      return;
    case Gesture::Select:
    case Gesture::None:
      return;
  }
}

void PreviewModel::Release(double x) {
  // Moving first applies the release's own position.
  Move(x);
  const Gesture gesture = gesture_;
  gesture_ = Gesture::None;
  if (gesture == Gesture::Select && std::abs(x - press_x_) >= kClickSlack) {
    ZoomToColumns(static_cast<int>(std::floor(press_x_)), static_cast<int>(std::floor(x)));
  }
  // A click places A, then B, then moves the nearer one, A on a tie.
  if (gesture != Gesture::Click) return;
  const double at = TimeAtColumn(x);
  if (!a_) return SetCursors(at, std::nullopt);
  if (!b_) return SetCursors(a_, at);
  // Both set: the nearer one comes.
  if (std::abs(ColumnOfTime(*a_) - x) <= std::abs(ColumnOfTime(*b_) - x)) return SetCursors(at, b_);
  SetCursors(a_, at);
}

std::optional<std::pair<double, double>> PreviewModel::Selection() const {
  // The band being dragged, from the press to the latest move.
  if (gesture_ != Gesture::Select) return std::nullopt;
  return std::pair{press_x_, move_x_};
}

// Rounds to the nearest sample and clamps the position into the record.
std::int64_t PreviewModel::NearestSample(double seconds) const {
  const double position = seconds * waveform_.scale.sample_rate_hz + waveform_.scale.pretrigger_samples;
  const double last = static_cast<double>(waveform_.sample_count() - 1);
  return static_cast<std::int64_t>(std::llround(std::clamp(position, 0.0, last)));
}

// Cached until SetCursors changes a cursor. Frequency is set only for a non-zero delta. Min, max,
// mean and RMS come from MeasureWords over the samples between the cursors, and only when that
// window holds any.
CursorReadout PreviewModel::Readout() const {
  if (readout_) return *readout_;
  CursorReadout readout;
  readout.a = a_;
  readout.b = b_;
  if (a_ && b_) {
    readout.delta_t = *b_ - *a_;
    if (*readout.delta_t != 0) readout.frequency = 1 / std::abs(*readout.delta_t);
  }
  const auto channels = static_cast<std::int64_t>(waveform_.scale.channels.size());
  std::vector<ChannelMeasure> between;
  if (a_ && b_) {
    std::vector<std::int64_t> all;
    for (std::int64_t c = 0; c < channels; ++c) all.push_back(c);
    const SampleWindow window =
        SamplesWithin(waveform_.scale, waveform_.sample_count(), std::min(*a_, *b_), std::max(*a_, *b_));
    if (window.count > 0) between = MeasureWords(readout_scale_, waveform_.header.Format, waveform_.data, all, window);
  }
  const auto value_at = [&](double seconds, std::int64_t c) {
    return readout_scale_.channels[static_cast<std::size_t>(c)].Physical(
        waveform_.Value(NearestSample(seconds), static_cast<int>(c)));
  };
  for (std::int64_t c = 0; c < channels; ++c) {
    ChannelReadout channel;
    channel.channel = c;
    if (a_) channel.at_a = value_at(*a_, c);
    if (b_) channel.at_b = value_at(*b_, c);
    if (a_ && b_) channel.delta = *channel.at_b - *channel.at_a;
    if (!between.empty()) channel.between = between[static_cast<std::size_t>(c)];
    readout.channels.push_back(channel);
  }
  readout_ = readout;
  return readout;
}

// One time line, then one line per channel; the frequency reads "-" when the cursors coincide.
std::vector<Message> PreviewModel::ReadoutLines() const {
  std::vector<Message> lines;
  const CursorReadout readout = Readout();
  if (!readout.a) return lines;
  if (!readout.b) {
    lines.push_back(Msg(MessageId::ReadoutCursorA, SecondsText(*readout.a)));
  } else {
    lines.push_back(Msg(MessageId::ReadoutCursors, SecondsText(*readout.a), SecondsText(*readout.b),
                        SecondsText(*readout.delta_t), readout.frequency ? FrequencyText(*readout.frequency) : "-"));
  }
  for (const ChannelReadout& channel : readout.channels) {
    const ScaledChannel& scale = readout_scale_.channels[static_cast<std::size_t>(channel.channel)];
    const auto text = [&](double value) { return QuantityText(value, scale.unit); };
    if (!readout.b) {
      lines.push_back(Msg(MessageId::ReadoutChannelAtA, scale.label, text(*channel.at_a)));
    } else if (!channel.between) {
      lines.push_back(Msg(MessageId::ReadoutNoSampleBetween, scale.label, text(*channel.at_a), text(*channel.at_b),
                          text(*channel.delta)));
    } else {
      const ChannelMeasure& m = *channel.between;
      lines.push_back(Msg(MessageId::ReadoutChannel, scale.label, text(*channel.at_a), text(*channel.at_b),
                          text(*channel.delta), text(m.min), text(m.max), text(m.peak_to_peak), text(m.mean),
                          text(m.rms)));
    }
  }
  return lines;
}

// Cursors falls back to the visible run unless both cursors are set; Whole gives no limits.
std::optional<std::pair<double, double>> PreviewModel::ExportSeconds(ExportScope scope) const {
  switch (scope) {
    case ExportScope::Whole:
      return std::nullopt;
    case ExportScope::Cursors:
      if (a_ && b_) return std::pair{std::min(*a_, *b_), std::max(*a_, *b_)};
      [[fallthrough]];
    case ExportScope::Visible:
      return std::pair{waveform_.TimeOf(first_), waveform_.TimeOf(first_ + count_ - 1)};
  }
  return std::nullopt;
}

}  // namespace memmerge::ui
