#include "ui/win32/waveform_painter.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "ui/form01_layout.h"
#include "ui/picture_style.h"
#include "ui/plot_geometry.h"
#include "ui/waveform_picture.h"
#include "ui/win32/wide_text.h"

namespace memmerge::ui::win32 {
namespace {

// Every size and colour is the one picture style both painters take.
constexpr const PictureStyle& kStyle = kPictureStyle;

COLORREF Colour(const Rgb& rgb) { return RGB(rgb.red, rgb.green, rgb.blue); }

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
  return ::CreateFontW(-kStyle.text_pixels, 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE, FALSE, SHIFTJIS_CHARSET,
                       OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE,
                       Wide(kStyle.font).c_str());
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
  void Draw(HFONT font, const Box& box, UINT alignment, const std::wstring& text,
            COLORREF colour = Colour(kStyle.text)) const {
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
  return texts.Width(texts.bold, text) + 2 * kStyle.box_padding + 2;
}

// A value as the window shows one: bold on cyan inside a single-line border. Returns
// the box's width.
int DrawValueBox(Tools& tools, const Lettering& texts, int left, int top, int height, const std::wstring& text) {
  const Box box{left, top, BoxWidth(texts, text), height};
  tools.Fill(box, Colour(kStyle.value_back));
  tools.Pen(Colour(kStyle.text));
  tools.Outline(box);
  texts.Draw(texts.bold, box, DT_CENTER, text);
  return box.width;
}

// Where the parts of the picture go: the channels' labels, their value labels, and the
// rectangle that the strips share.
struct Frame {
  int labels_left = 0;
  int label_width = 0;
  int value_width = 0;
  Box plot;
};

// The recording's information in the window's words, on as many lines as the width
// needs (PlaceHeaderItems): nothing is left out. Returns the header's rectangle.
Box DrawHeader(Tools& tools, const Lettering& texts, const Box& line, const Waveform& waveform,
               const std::wstring& name) {
  texts.Draw(texts.bold, line, DT_LEFT, name);
  const std::vector<PictureHeaderItem> items = PictureHeaderItems(waveform);
  std::vector<int> widths;
  for (const PictureHeaderItem& item : items) {
    const std::wstring unit = Wide(item.unit);
    widths.push_back(texts.Width(texts.regular, Wide(item.caption)) + 4 + BoxWidth(texts, Wide(item.value)) +
                     (unit.empty() ? 0 : 2 + texts.Width(texts.regular, unit)));
  }
  const HeaderPlacement placement =
      PlaceHeaderItems(texts.Width(texts.bold, name), widths, line.width, kStyle.item_gap);
  for (std::size_t i = 0; i < items.size(); ++i) {
    const PictureHeaderItem& item = items[i];
    const std::wstring caption = Wide(item.caption);
    const std::wstring value = Wide(item.value);
    const std::wstring unit = Wide(item.unit);
    const int top = line.top + placement.items[i].line * (line.height + kStyle.box_padding);
    int x = line.left + placement.items[i].x;
    texts.Draw(texts.regular, Box{x, top, line.right() - x, line.height}, DT_LEFT, caption);
    x += texts.Width(texts.regular, caption) + 4;
    x += DrawValueBox(tools, texts, x, top, line.height, value);
    if (!unit.empty()) texts.Draw(texts.regular, Box{x + 2, top, line.right() - x, line.height}, DT_LEFT, unit);
  }
  return Box{line.left, line.top, line.width,
             placement.lines * line.height + (placement.lines - 1) * kStyle.box_padding};
}

// The trace of one channel by columns, one stroke a column.
void DrawColumns(Tools& tools, int left, const std::vector<ColumnRange>& columns, const ValueAxis& axis,
                 double per_count) {
  const std::vector<ColumnStroke> strokes = ColumnStrokes(columns, axis, per_count);
  for (std::size_t x = 0; x < strokes.size(); ++x) {
    const int at = left + static_cast<int>(x);
    tools.Line(at, strokes[x].top, at, strokes[x].bottom);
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

// Left of the strips each channel's label and range box on one line, then the value
// labels, as wide as a five-digit value with two decimals and the widest unit; below
// them the time labels and the axis's title.
Frame FrameOf(const Box& area, const Box& header, const Lettering& texts, const std::vector<ScaledChannel>& channels) {
  Frame frame;
  int unit_width = 0;
  for (const ScaledChannel& channel : channels) {
    frame.label_width = std::max(frame.label_width, texts.Width(texts.bold, Wide(channel.label)) + 4 +
                                                        BoxWidth(texts, Wide(RangeCaption(channel))));
    unit_width = std::max(unit_width, texts.Width(texts.regular, Wide(" " + PlotScaleOf(channel).unit)));
  }
  frame.value_width = texts.Width(texts.regular, L"-0000.00") + unit_width;
  frame.labels_left = area.left + kStyle.margin;
  const int left = frame.labels_left + frame.label_width + kStyle.label_gap + frame.value_width + kStyle.label_gap;
  const int right = area.right() - kStyle.margin - texts.Width(texts.regular, L"-000") / 2;
  const int top = header.bottom() + 1 + kStyle.trigger_mark_height + 4;
  const int bottom = area.bottom() - kStyle.margin - 2 * texts.line - kStyle.tick_length - 4;
  frame.plot = BoxOf(left, top, right, bottom);
  return frame;
}

void DrawTimeAxis(Tools& tools, const Lettering& texts, const Box& plot, const TimeTicks& time) {
  tools.Pen(Colour(kStyle.text));
  const int labels_top = plot.bottom() + kStyle.tick_length + 2;
  for (std::size_t i = 0; i < time.values.size(); ++i) {
    const int x = time.x[i];
    tools.Line(x, plot.bottom() + 1, x, plot.bottom() + kStyle.tick_length);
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
  const ChannelPlotScale scale = PlotScaleOf(channel);
  const StripValues strip = StripValuesOf(columns, scale, rect.height, texts.line + kStyle.value_tick_gap);
  const ValueAxis values(strip.span, rect.top, rect.height);
  const std::vector<double>& value_ticks = strip.ticks;

  // Grid, then the frame and the trace over it.
  tools.Pen(Colour(kStyle.grid));
  for (const int x : time.x) tools.Line(x, rect.top, x, rect.bottom());
  for (const double tick : value_ticks) {
    const int y = static_cast<int>(std::lround(values.YOf(tick)));
    tools.Pen(tick == 0 ? Colour(kStyle.zero_line) : Colour(kStyle.grid));
    tools.Line(rect.left, y, rect.right(), y);
  }
  tools.Pen(Colour(kStyle.frame));
  tools.Outline(rect);
  const int saved = ::SaveDC(dc);
  ::IntersectClipRect(dc, rect.left, rect.top, rect.left + rect.width, rect.top + rect.height);
  tools.Pen(Colour(kStyle.TraceOf(c)));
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
    std::wstring text = Wide(TickText(tick, strip.step));
    if (!scale.unit.empty()) text += Wide(" " + scale.unit);
    texts.Draw(texts.regular, Box{rect.left - kStyle.label_gap - frame.value_width, top, frame.value_width, texts.line},
               DT_RIGHT, text);
  }

  // The channel's label and its range as the channel panel shows them.
  const std::wstring label = Wide(channel.label);
  texts.Draw(texts.bold, Box{frame.labels_left, rect.top, frame.label_width, texts.box}, DT_LEFT, label);
  DrawValueBox(tools, texts, frame.labels_left + texts.Width(texts.bold, label) + 4, rect.top, texts.box,
               Wide(RangeCaption(channel)));
}

// The trigger point: a red line through every strip under a red mark.
void DrawTriggerMarker(HDC dc, Tools& tools, const Lettering& texts, const Box& plot, const Waveform& waveform,
                       const SampleAxis& samples) {
  const std::int32_t trigger = waveform.scale.pretrigger_samples;
  if (trigger < 0 || trigger >= waveform.sample_count()) return;
  // On the trigger sample's column, where its edge is drawn.
  const int x = plot.left + static_cast<int>(std::floor(samples.XOfSample(trigger)));
  tools.Pen(Colour(kStyle.trigger), PS_DASH);
  ::SetBkMode(dc, TRANSPARENT);
  tools.Line(x, plot.top - 2, x, plot.bottom());
  const int mark_bottom = plot.top - 3;
  const int mark_top = mark_bottom - kStyle.trigger_mark_height + 4;
  tools.Pen(Colour(kStyle.trigger));
  HGDIOBJ old = ::SelectObject(dc, tools.Brush(Colour(kStyle.trigger)));
  const POINT mark[] = {{x - 5, mark_top}, {x + 5, mark_top}, {x, mark_bottom}};
  ::Polygon(dc, mark, 3);
  ::SelectObject(dc, old);
  texts.Draw(texts.regular, Box{x + 8, mark_bottom - kStyle.trigger_mark_height, 200, kStyle.trigger_mark_height},
             DT_LEFT, L"トリガ", Colour(kStyle.trigger));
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
  tools.Fill(area, Colour(kStyle.ground));
  ::SetBkMode(dc, TRANSPARENT);
  const Lettering texts(dc);
  const Box line{area.left + kStyle.margin, area.top + kStyle.margin, area.width - 2 * kStyle.margin, texts.box};
  const Box header = DrawHeader(tools, texts, line, waveform_, name_);

  const Frame frame = FrameOf(area, header, texts, waveform_.scale.channels);
  const int channel_count = static_cast<int>(waveform_.scale.channels.size());
  if (frame.plot.width >= 2 && frame.plot.height >= channel_count && channel_count > 0) {
    Reduce(frame.plot.width);
    const SampleAxis samples(waveform_.sample_count(), frame.plot.width);
    const TimeTicks time = TimeTicksOf(waveform_, samples, frame.plot.left, frame.plot.width, kStyle.time_tick_spacing);
    const std::vector<Band> bands = StripBands(frame.plot.top, frame.plot.height, channel_count, kStyle.strip_gap);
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
