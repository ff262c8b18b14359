#include "ui/win32/waveform_painter.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "ui/form01_layout.h"
#include "ui/panel_texts.h"
#include "ui/plot_geometry.h"
#include "ui/win32/wide_text.h"

namespace memmerge::ui::win32 {
namespace {

// Sizes in pixels of the device drawn on, as the Qt view's picture has them.
constexpr int kMargin = 8;
constexpr int kTextPixels = 12;
constexpr int kBoxPadding = 3;
constexpr int kItemGap = 12;
constexpr int kStripGap = 6;
constexpr int kTriggerMarkHeight = 14;
constexpr int kTickLength = 4;
constexpr int kTimeTickSpacing = 80;  // at least, between two time labels
constexpr int kLabelGap = 6;

const COLORREF kGround = RGB(255, 255, 255);
const COLORREF kText = RGB(0, 0, 0);
const COLORREF kFrame = RGB(150, 150, 150);
const COLORREF kGrid = RGB(228, 228, 228);
const COLORREF kZeroLine = RGB(170, 170, 170);
const COLORREF kTrigger = RGB(220, 0, 0);
const COLORREF kValueBack = RGB(kValueLabelBack.red, kValueLabelBack.green, kValueLabelBack.blue);
// Dark enough on white, none of them the trigger's red.
const COLORREF kTraces[] = {RGB(0, 64, 192),  RGB(0, 128, 0),  RGB(128, 0, 160), RGB(160, 80, 0),
                            RGB(0, 128, 128), RGB(64, 64, 64), RGB(96, 96, 0),   RGB(192, 0, 128)};

// A rectangle as the picture measures it: right and bottom are the last pixels inside.
struct Box {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  int right() const { return left + width - 1; }
  int bottom() const { return top + height - 1; }
  RECT rect() const { return {left, top, left + width, top + height}; }
};

Box BoxOf(int left, int top, int right, int bottom) { return {left, top, right - left + 1, bottom - top + 1}; }

// Pens and brushes made once per painting and deleted with it.
class Tools {
 public:
  explicit Tools(HDC dc) : dc_(dc) {}
  ~Tools() {
    for (HGDIOBJ made : made_) ::DeleteObject(made);
  }
  Tools(const Tools&) = delete;
  Tools& operator=(const Tools&) = delete;

  void Pen(COLORREF colour, int style = PS_SOLID) {
    HPEN pen = ::CreatePen(style, 1, colour);
    made_.push_back(pen);
    ::SelectObject(dc_, pen);
  }
  HBRUSH Brush(COLORREF colour) {
    HBRUSH brush = ::CreateSolidBrush(colour);
    made_.push_back(brush);
    return brush;
  }
  void Fill(const Box& box, COLORREF colour) {
    const RECT rect = box.rect();
    ::FillRect(dc_, &rect, Brush(colour));
  }
  // A line with both ends drawn, as the picture means them.
  void Line(int x1, int y1, int x2, int y2) {
    ::MoveToEx(dc_, x1, y1, nullptr);
    ::LineTo(dc_, x2 + (x2 > x1 ? 1 : x2 < x1 ? -1 : 0), y2 + (y2 > y1 ? 1 : y2 < y1 ? -1 : 0));
    if (x1 == x2 && y1 == y2) ::LineTo(dc_, x2 + 1, y2);
  }
  // The outline of box, inside it.
  void Outline(const Box& box) {
    HGDIOBJ old = ::SelectObject(dc_, ::GetStockObject(NULL_BRUSH));
    ::Rectangle(dc_, box.left, box.top, box.left + box.width, box.top + box.height);
    ::SelectObject(dc_, old);
  }

 private:
  HDC dc_;
  std::vector<HGDIOBJ> made_;
};

HFONT PlotFont(bool bold) {
  return ::CreateFontW(-kTextPixels, 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE, FALSE, SHIFTJIS_CHARSET,
                       OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE,
                       L"ＭＳ Ｐゴシック");
}

// The two fonts of the picture and the heights of a line of text and a value box.
class Lettering {
 public:
  explicit Lettering(HDC dc) : dc_(dc), regular(PlotFont(false)), bold(PlotFont(true)) {
    line = std::max(Height(regular), Height(bold));
    box = line + 4;
  }
  ~Lettering() {
    ::DeleteObject(regular);
    ::DeleteObject(bold);
  }
  Lettering(const Lettering&) = delete;
  Lettering& operator=(const Lettering&) = delete;

  int Width(HFONT font, const std::wstring& text) const {
    HGDIOBJ old = ::SelectObject(dc_, font);
    SIZE size{};
    ::GetTextExtentPoint32W(dc_, text.c_str(), static_cast<int>(text.size()), &size);
    ::SelectObject(dc_, old);
    return size.cx;
  }
  void Draw(HFONT font, const Box& box, UINT alignment, const std::wstring& text, COLORREF colour = kText) const {
    ::SelectObject(dc_, font);
    ::SetTextColor(dc_, colour);
    RECT rect = box.rect();
    ::DrawTextW(dc_, text.c_str(), static_cast<int>(text.size()), &rect,
                alignment | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_NOCLIP);
  }

 private:
  int Height(HFONT font) const {
    HGDIOBJ old = ::SelectObject(dc_, font);
    TEXTMETRICW metrics{};
    ::GetTextMetricsW(dc_, &metrics);
    ::SelectObject(dc_, old);
    return metrics.tmHeight;
  }

  HDC dc_;

 public:
  HFONT regular;
  HFONT bold;
  int line = 0;
  int box = 0;
};

int BoxWidth(const Lettering& texts, const std::wstring& text) {
  return texts.Width(texts.bold, text) + 2 * kBoxPadding + 2;
}

// A value as the window shows one: bold on cyan inside a single-line border. Returns
// the box's width.
int DrawValueBox(Tools& tools, const Lettering& texts, int left, int top, int height, const std::wstring& text) {
  const Box box{left, top, BoxWidth(texts, text), height};
  tools.Fill(box, kValueBack);
  tools.Pen(kText);
  tools.Outline(box);
  texts.Draw(texts.bold, box, DT_CENTER, text);
  return box.width;
}

// A channel's values in the unit of its range; a channel whose range gives no scale,
// or one so large that the axis would leave the numbers a double holds, is drawn in
// counts.
struct ChannelScale {
  double per_count = 1;
  std::wstring unit;
  double division = 1;  // the axis of a flat signal spans a division each way
};

ChannelScale ScaleOf(const ScaledChannel& channel) {
  const bool usable = channel.units_per_count > 0 && std::isfinite(channel.units_per_count * 1e6) &&
                      std::isfinite(channel.range_per_div * 1e6);
  if (!usable) return {1, L"counts", 1};
  return {channel.units_per_count, Wide(channel.unit), channel.range_per_div > 0 ? channel.range_per_div : 1};
}

std::wstring RangeCaption(const ScaledChannel& channel) { return Wide(channel.range_text) + L"/div"; }

// Where the parts of the picture go: the channels' labels, their value labels, and the
// rectangle that the strips share.
struct Frame {
  int labels_left = 0;
  int label_width = 0;
  int value_width = 0;
  Box plot;
};

struct TimeTicks {
  TimeUnit unit;
  std::vector<double> values;  // in unit
  double step = 0;
  std::vector<int> x;  // pixel column of each
};

struct HeaderItem {
  const wchar_t* caption;
  std::string value;
  const wchar_t* unit;
};

// The recording's information in the window's words, as far as the width allows.
void DrawHeader(Tools& tools, const Lettering& texts, const Box& line, const Waveform& waveform,
                const std::wstring& name) {
  const PanelTexts info = PanelTextsOf(waveform.header);
  const HeaderItem items[] = {
      {L"測定器形式", info.Model, L""},           {L"測定年月日", info.StartDateText, L""},
      {L"測定開始時間", info.StartTimeText, L""}, {L"ｻﾝﾌﾟﾘﾝｸﾞ周期", info.SamplingRateKHz, L"kHz"},
      {L"全ｻﾝﾌﾟﾙ数", info.TotalSamples, L"回"},   {L"ﾌﾟﾘﾄﾘｶﾞ", info.PretriggerPercent, L"％"},
      {L"記録時間", info.RecordTimeMs, L"ms"},
  };
  texts.Draw(texts.bold, line, DT_LEFT, name);
  int x = line.left + texts.Width(texts.bold, name) + 2 * kItemGap;
  for (const HeaderItem& item : items) {
    const std::wstring caption = item.caption;
    const std::wstring value = Wide(item.value);
    const std::wstring unit = item.unit;
    const int width = texts.Width(texts.regular, caption) + 4 + BoxWidth(texts, value) +
                      (unit.empty() ? 0 : 2 + texts.Width(texts.regular, unit));
    if (x + width > line.right()) break;
    texts.Draw(texts.regular, Box{x, line.top, line.right() - x, line.height}, DT_LEFT, caption);
    x += texts.Width(texts.regular, caption) + 4;
    x += DrawValueBox(tools, texts, x, line.top, line.height, value);
    if (!unit.empty()) {
      texts.Draw(texts.regular, Box{x + 2, line.top, line.right() - x, line.height}, DT_LEFT, unit);
      x += 2 + texts.Width(texts.regular, unit);
    }
    x += kItemGap;
  }
}

// The trace of one channel by columns: a vertical stroke from the smallest to the
// largest value of each column, lengthened to meet the stroke before it, so that a
// steep edge between two columns stays one line.
void DrawColumns(Tools& tools, int left, const std::vector<ColumnRange>& columns, const ValueAxis& axis,
                 double per_count) {
  int previous_top = 0;
  int previous_bottom = 0;
  for (std::size_t x = 0; x < columns.size(); ++x) {
    int top = static_cast<int>(std::lround(axis.YOf(columns[x].max * per_count)));
    int bottom = static_cast<int>(std::lround(axis.YOf(columns[x].min * per_count)));
    if (x > 0) {
      if (top > previous_bottom) top = previous_bottom;
      if (bottom < previous_top) bottom = previous_top;
    }
    previous_top = top;
    previous_bottom = bottom;
    const int at = left + static_cast<int>(x);
    tools.Line(at, top, at, bottom);
  }
}

// A record no longer than twice the width: a line through every sample.
void DrawSamples(HDC dc, Tools& tools, int left, const Waveform& waveform, int c, const SampleAxis& samples,
                 const ValueAxis& axis, double per_count) {
  const std::int64_t count = waveform.sample_count();
  if (count == 1) {
    const int x = static_cast<int>(std::lround(left + samples.XOfSample(0)));
    const int y = static_cast<int>(std::lround(axis.YOf(waveform.Value(0, c) * per_count)));
    tools.Line(x - 2, y, x + 2, y);
    return;
  }
  std::vector<POINT> line;
  line.reserve(static_cast<std::size_t>(count));
  for (std::int64_t k = 0; k < count; ++k) {
    line.push_back({static_cast<LONG>(std::lround(left + samples.XOfSample(k))),
                    static_cast<LONG>(std::lround(axis.YOf(waveform.Value(k, c) * per_count)))});
  }
  ::Polyline(dc, line.data(), static_cast<int>(line.size()));
}

// Time ticks: where they stand and what they read.
TimeTicks TimeTicksOf(const Waveform& waveform, const SampleAxis& samples, const Box& plot) {
  TimeTicks ticks;
  const double first = waveform.TimeOf(0);
  const double last = waveform.TimeOf(waveform.sample_count() - 1);
  ticks.unit = TimeAxisUnit(first, last);
  const double steps = std::max(1.0, static_cast<double>(plot.width) / kTimeTickSpacing);
  ticks.values = NiceTicks(first / ticks.unit.seconds, last / ticks.unit.seconds, steps);
  ticks.step = NiceTickStep((last - first) / ticks.unit.seconds, steps);
  for (const double value : ticks.values) {
    const double position =
        waveform.scale.pretrigger_samples + value * ticks.unit.seconds * waveform.scale.sample_rate_hz;
    ticks.x.push_back(plot.left + static_cast<int>(std::floor(samples.XOfPosition(position))));
  }
  return ticks;
}

// Left of the strips each channel's label and range box on one line, then the value
// labels, as wide as a five-digit value with two decimals and the widest unit; below
// them the time labels and the axis's title.
Frame FrameOf(const Box& area, const Box& header, const Lettering& texts, const std::vector<ScaledChannel>& channels) {
  Frame frame;
  int unit_width = 0;
  for (const ScaledChannel& channel : channels) {
    frame.label_width = std::max(
        frame.label_width, texts.Width(texts.bold, Wide(channel.label)) + 4 + BoxWidth(texts, RangeCaption(channel)));
    unit_width = std::max(unit_width, texts.Width(texts.regular, L" " + ScaleOf(channel).unit));
  }
  frame.value_width = texts.Width(texts.regular, L"-0000.00") + unit_width;
  frame.labels_left = area.left + kMargin;
  const int left = frame.labels_left + frame.label_width + kLabelGap + frame.value_width + kLabelGap;
  const int right = area.right() - kMargin - texts.Width(texts.regular, L"-000") / 2;
  const int top = header.bottom() + 1 + kTriggerMarkHeight + 4;
  const int bottom = area.bottom() - kMargin - 2 * texts.line - kTickLength - 4;
  frame.plot = BoxOf(left, top, right, bottom);
  return frame;
}

void DrawTimeAxis(Tools& tools, const Lettering& texts, const Box& plot, const TimeTicks& time) {
  tools.Pen(kText);
  const int labels_top = plot.bottom() + kTickLength + 2;
  for (std::size_t i = 0; i < time.values.size(); ++i) {
    const int x = time.x[i];
    tools.Line(x, plot.bottom() + 1, x, plot.bottom() + kTickLength);
    const std::wstring text = Wide(TickText(time.values[i], time.step));
    const int width = texts.Width(texts.regular, text);
    texts.Draw(texts.regular, Box{x - width / 2 - 1, labels_top, width + 2, texts.line}, DT_CENTER, text);
  }
  const std::wstring title = L"トリガ点からの時間 [" + Wide(time.unit.name) + L"]";
  texts.Draw(texts.regular, Box{plot.left, labels_top + texts.line, plot.width, texts.line}, DT_CENTER, title);
}

// One channel's strip: grid, trace, value labels, the channel's label and range.
void DrawStrip(HDC dc, Tools& tools, const Lettering& texts, const Frame& frame, const Box& rect,
               const Waveform& waveform, int c, const std::vector<ColumnRange>& columns, const TimeTicks& time,
               const SampleAxis& samples) {
  const ScaledChannel& channel = waveform.scale.channels[static_cast<std::size_t>(c)];
  // The scale fits the channel's whole record: its extremes are those of its columns.
  const ChannelScale scale = ScaleOf(channel);
  int low = columns.front().min;
  int high = columns.front().max;
  for (const ColumnRange& column : columns) {
    low = std::min(low, column.min);
    high = std::max(high, column.max);
  }
  const ValueSpan span = PaddedSpan(low * scale.per_count, high * scale.per_count, scale.division);
  const ValueAxis values(span, rect.top, rect.height);
  const double value_steps = std::max(1.0, static_cast<double>(rect.height) / (texts.line + 6));
  const std::vector<double> value_ticks = NiceTicks(span.low, span.high, value_steps);
  const double value_step = NiceTickStep(span.high - span.low, value_steps);

  // Grid, then the frame and the trace over it.
  tools.Pen(kGrid);
  for (const int x : time.x) tools.Line(x, rect.top, x, rect.bottom());
  for (const double tick : value_ticks) {
    const int y = static_cast<int>(std::lround(values.YOf(tick)));
    tools.Pen(tick == 0 ? kZeroLine : kGrid);
    tools.Line(rect.left, y, rect.right(), y);
  }
  tools.Pen(kFrame);
  tools.Outline(rect);
  const int saved = ::SaveDC(dc);
  ::IntersectClipRect(dc, rect.left, rect.top, rect.left + rect.width, rect.top + rect.height);
  tools.Pen(kTraces[static_cast<std::size_t>(c) % std::size(kTraces)]);
  if (samples.by_columns()) {
    DrawColumns(tools, rect.left, columns, values, scale.per_count);
  } else {
    DrawSamples(dc, tools, rect.left, waveform, c, samples, values, scale.per_count);
  }
  ::RestoreDC(dc, saved);

  // The value labels beside the strip, kept inside its height.
  for (const double tick : value_ticks) {
    const int y = static_cast<int>(std::lround(values.YOf(tick)));
    const int top = std::clamp(y - texts.line / 2, rect.top, std::max(rect.top, rect.bottom() + 1 - texts.line));
    std::wstring text = Wide(TickText(tick, value_step));
    if (!scale.unit.empty()) text += L" " + scale.unit;
    texts.Draw(texts.regular, Box{rect.left - kLabelGap - frame.value_width, top, frame.value_width, texts.line},
               DT_RIGHT, text);
  }

  // The channel's label and its range as the channel panel shows them.
  const std::wstring label = Wide(channel.label);
  texts.Draw(texts.bold, Box{frame.labels_left, rect.top, frame.label_width, texts.box}, DT_LEFT, label);
  DrawValueBox(tools, texts, frame.labels_left + texts.Width(texts.bold, label) + 4, rect.top, texts.box,
               RangeCaption(channel));
}

// The trigger point: a red line through every strip under a red mark.
void DrawTriggerMarker(HDC dc, Tools& tools, const Lettering& texts, const Box& plot, const Waveform& waveform,
                       const SampleAxis& samples) {
  const std::int32_t trigger = waveform.scale.pretrigger_samples;
  if (trigger < 0 || trigger >= waveform.sample_count()) return;
  // On the trigger sample's column, where its edge is drawn.
  const int x = plot.left + static_cast<int>(std::floor(samples.XOfSample(trigger)));
  tools.Pen(kTrigger, PS_DASH);
  ::SetBkMode(dc, TRANSPARENT);
  tools.Line(x, plot.top - 2, x, plot.bottom());
  const int mark_bottom = plot.top - 3;
  const int mark_top = mark_bottom - kTriggerMarkHeight + 4;
  tools.Pen(kTrigger);
  HGDIOBJ old = ::SelectObject(dc, tools.Brush(kTrigger));
  const POINT mark[] = {{x - 5, mark_top}, {x + 5, mark_top}, {x, mark_bottom}};
  ::Polygon(dc, mark, 3);
  ::SelectObject(dc, old);
  texts.Draw(texts.regular, Box{x + 8, mark_bottom - kTriggerMarkHeight, 200, kTriggerMarkHeight}, DT_LEFT, L"トリガ",
             kTrigger);
}

}  // namespace

WaveformPainter::WaveformPainter(const Waveform& waveform, std::wstring name)
    : waveform_(waveform), name_(std::move(name)) {}

void WaveformPainter::Reduce(int columns) {
  if (columns == reduced_columns_) return;
  columns_ = MinMaxColumnsOfAllChannels(waveform_, 0, waveform_.sample_count(), columns);
  reduced_columns_ = columns;
}

void WaveformPainter::Paint(HDC dc, const RECT& client) {
  const int saved = ::SaveDC(dc);
  const Box area = BoxOf(client.left, client.top, client.right - 1, client.bottom - 1);
  Tools tools(dc);
  tools.Fill(area, kGround);
  ::SetBkMode(dc, TRANSPARENT);
  const Lettering texts(dc);
  const Box header{area.left + kMargin, area.top + kMargin, area.width - 2 * kMargin, texts.box};
  DrawHeader(tools, texts, header, waveform_, name_);

  const Frame frame = FrameOf(area, header, texts, waveform_.scale.channels);
  const int channel_count = static_cast<int>(waveform_.scale.channels.size());
  if (frame.plot.width >= 2 && frame.plot.height >= channel_count && channel_count > 0) {
    Reduce(frame.plot.width);
    const SampleAxis samples(waveform_.sample_count(), frame.plot.width);
    const TimeTicks time = TimeTicksOf(waveform_, samples, frame.plot);
    const std::vector<Band> bands = StripBands(frame.plot.top, frame.plot.height, channel_count, kStripGap);
    for (int c = 0; c < channel_count; ++c) {
      const Band& band = bands[static_cast<std::size_t>(c)];
      const Box strip{frame.plot.left, band.top, frame.plot.width, band.height};
      DrawStrip(dc, tools, texts, frame, strip, waveform_, c, columns_[static_cast<std::size_t>(c)], time, samples);
    }
    DrawTimeAxis(tools, texts, frame.plot, time);
    DrawTriggerMarker(dc, tools, texts, frame.plot, waveform_, samples);
  }
  ::RestoreDC(dc, saved);
}

}  // namespace memmerge::ui::win32
