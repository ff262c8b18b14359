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

// A window no longer than twice the width: a line through every sample, and the
// samples just outside it so that the line runs to the edges; dots where samples lie
// apart.
void DrawSamples(HDC dc, Tools& tools, int left, const Waveform& waveform, int c, const VisibleSamples& visible,
                 const ValueAxis& axis, double per_count, COLORREF colour) {
  const std::int64_t from = std::max<std::int64_t>(0, visible.first - 1);
  const std::int64_t to = std::min(waveform.sample_count(), visible.first + visible.count + 1);
  const auto point = [&](std::int64_t k) {
    return POINT{static_cast<LONG>(std::lround(left + visible.axis.XOfSample(k - visible.first))),
                 static_cast<LONG>(std::lround(axis.YOf(waveform.Value(k, c) * per_count)))};
  };
  if (to - from == 1) {
    const POINT at = point(from);
    tools.Line(at.x - 2, at.y, at.x + 2, at.y);
    return;
  }
  std::vector<POINT> line;
  line.reserve(static_cast<std::size_t>(to - from));
  for (std::int64_t k = from; k < to; ++k) line.push_back(point(k));
  ::Polyline(dc, line.data(), static_cast<int>(line.size()));
  if (visible.dots) {
    HGDIOBJ old = ::SelectObject(dc, tools.Brush(colour));
    const int r = kStyle.dot_radius;
    for (const POINT& at : line) ::Ellipse(dc, at.x - r, at.y - r, at.x + r + 1, at.y + r + 1);
    ::SelectObject(dc, old);
  }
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

// One strip: grid, the traces of its channels (one, or an overlaid pair), value
// labels, each channel's label and range, and what the cursors read in it.
void DrawStrip(HDC dc, Tools& tools, const Lettering& texts, const Frame& frame, const Box& rect,
               const PreviewModel& model, const std::vector<int>& strip,
               const std::vector<std::vector<ColumnRange>>& columns, const TimeTicks& time,
               const VisibleSamples& visible, const std::vector<Message>& lines) {
  const Waveform& waveform = model.waveform();
  const ScaledChannel& first = waveform.scale.channels[static_cast<std::size_t>(strip.front())];
  // The axis holds the strip's channels' whole record (or every channel's), so that it
  // stays while the window moves; it reads in the unit of the first.
  const ChannelPlotScale scale = PlotScaleOf(first);
  const auto [low, high] = model.StripExtremes(strip);
  const StripValues strip_values = StripValuesOfSpan(low, high, scale, rect.height, texts.line + kStyle.value_tick_gap);
  const ValueAxis values(strip_values.span, rect.top, rect.height);

  // Grid, then the frame and the traces over it.
  tools.Pen(Colour(kStyle.grid));
  for (const int x : time.x) tools.Line(x, rect.top, x, rect.bottom());
  for (const double tick : strip_values.ticks) {
    const int y = static_cast<int>(std::lround(values.YOf(tick)));
    tools.Pen(tick == 0 ? Colour(kStyle.zero_line) : Colour(kStyle.grid));
    tools.Line(rect.left, y, rect.right(), y);
  }
  tools.Pen(Colour(kStyle.frame));
  tools.Outline(rect);
  const int saved = ::SaveDC(dc);
  ::IntersectClipRect(dc, rect.left, rect.top, rect.left + rect.width, rect.top + rect.height);
  for (const int c : strip) {
    const double per_count = model.PerCountOnAxis(c, strip);
    tools.Pen(Colour(kStyle.TraceOf(c)));
    if (visible.axis.by_columns()) {
      DrawColumns(tools, rect.left, columns[static_cast<std::size_t>(c)], values, per_count);
    } else {
      DrawSamples(dc, tools, rect.left, waveform, c, visible, values, per_count, Colour(kStyle.TraceOf(c)));
    }
  }
  // Each channel's readout line (after the times; none while no cursor is set) in the
  // strip's top left corner, on its own ground.
  int y = rect.top + 2;
  for (const int c : strip) {
    const auto line = static_cast<std::size_t>(c) + 1;
    if (line >= lines.size() || y + texts.line > rect.bottom()) break;
    const std::wstring text = Wide(Japanese(lines[line]));
    const int width = texts.Width(texts.regular, text) + 6;
    tools.Fill(Box{rect.left + 2, y, width, texts.line}, Colour(kStyle.readout_back));
    texts.Draw(texts.regular, Box{rect.left + 5, y, width, texts.line}, DT_LEFT, text, Colour(kStyle.TraceOf(c)));
    y += texts.line;
  }
  ::RestoreDC(dc, saved);

  // The value labels beside the strip, kept inside its height.
  for (const double tick : strip_values.ticks) {
    const int tick_y = static_cast<int>(std::lround(values.YOf(tick)));
    const int top = std::clamp(tick_y - texts.line / 2, rect.top, std::max(rect.top, rect.bottom() + 1 - texts.line));
    std::wstring text = Wide(TickText(tick, strip_values.step));
    if (!scale.unit.empty()) text += Wide(" " + scale.unit);
    texts.Draw(texts.regular, Box{rect.left - kStyle.label_gap - frame.value_width, top, frame.value_width, texts.line},
               DT_RIGHT, text);
  }

  // Each channel's label and its range as the channel panel shows them, the second of
  // a pair under the first in its own colour.
  int label_top = rect.top;
  for (const int c : strip) {
    const ScaledChannel& channel = waveform.scale.channels[static_cast<std::size_t>(c)];
    const std::wstring label = Wide(channel.label);
    texts.Draw(texts.bold, Box{frame.labels_left, label_top, frame.label_width, texts.box}, DT_LEFT, label,
               strip.size() > 1 ? Colour(kStyle.TraceOf(c)) : Colour(kStyle.text));
    DrawValueBox(tools, texts, frame.labels_left + texts.Width(texts.bold, label) + 4, label_top, texts.box,
                 Wide(RangeCaption(channel)));
    label_top += texts.box + 2;
  }
}

// The cursors through every strip, each with its letter over the plot, and the shade of
// a window being selected: the selection's colour laid over what is drawn (GDI has no
// transparency of its own; the colour's AND keeps the traces seen through it).
void DrawCursors(HDC dc, Tools& tools, const Lettering& texts, const Box& plot, const PreviewModel& model) {
  if (const auto selection = model.Selection()) {
    const int from = plot.left + static_cast<int>(std::floor(std::min(selection->first, selection->second)));
    const int to = plot.left + static_cast<int>(std::floor(std::max(selection->first, selection->second)));
    const int left = std::max(from, plot.left);
    const int right = std::min(to, plot.right());
    if (right >= left) {
      HGDIOBJ old = ::SelectObject(dc, tools.Brush(Colour(kStyle.selection)));
      ::PatBlt(dc, left, plot.top, right - left + 1, plot.height, 0x00A000C9);  // PATAND
      ::SelectObject(dc, old);
    }
  }
  const std::pair<std::optional<double>, const Rgb*> cursors[] = {{model.cursor_a(), &kStyle.cursor_a},
                                                                  {model.cursor_b(), &kStyle.cursor_b}};
  const wchar_t* names[] = {L"A", L"B"};
  for (int i = 0; i < 2; ++i) {
    if (!cursors[i].first) continue;
    const double column = model.ColumnOfTime(*cursors[i].first);
    if (column < 0 || column >= model.plot_width()) continue;
    const int x = plot.left + static_cast<int>(std::floor(column));
    tools.Pen(Colour(*cursors[i].second));
    tools.Line(x, plot.top - 2, x, plot.bottom());
    texts.Draw(texts.bold, Box{x - 20, plot.top - 2 - texts.line, 40, texts.line}, DT_CENTER, names[i],
               Colour(*cursors[i].second));
  }
}

// The times of the cursors, right-aligned in the row over the plot.
void DrawTimeReadout(Tools& tools, const Lettering& texts, const Box& plot, const std::vector<Message>& lines) {
  if (lines.empty()) return;
  const std::wstring text = Wide(Japanese(lines.front()));
  const int width = texts.Width(texts.regular, text) + 6;
  const Box box{plot.right() + 1 - width, plot.top - 2 - texts.line, width, texts.line};
  tools.Fill(box, Colour(kStyle.readout_back));
  texts.Draw(texts.regular, box, DT_CENTER, text);
}

// The trigger point: a red line through every strip under a red mark.
void DrawTriggerMarker(HDC dc, Tools& tools, const Lettering& texts, const Box& plot, const Waveform& waveform,
                       const VisibleSamples& visible) {
  const std::int64_t trigger = waveform.scale.pretrigger_samples;
  if (trigger < visible.first || trigger >= visible.first + visible.count) return;
  // On the trigger sample's column, where its edge is drawn.
  const int x = plot.left + static_cast<int>(std::floor(visible.axis.XOfSample(trigger - visible.first)));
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

WaveformPainter::WaveformPainter(PreviewModel& model, std::wstring name) : model_(model), name_(std::move(name)) {}

void WaveformPainter::Paint(HDC dc, const RECT& client) {
  const Waveform& waveform = model_.waveform();
  const int saved = ::SaveDC(dc);
  const Box area = BoxOf(client.left, client.top, client.right - 1, client.bottom - 1);
  Tools tools(dc);
  tools.Fill(area, Colour(kStyle.ground));
  ::SetBkMode(dc, TRANSPARENT);
  const Lettering texts(dc);
  const Box line{area.left + kStyle.margin, area.top + kStyle.margin, area.width - 2 * kStyle.margin, texts.box};
  const Box header = DrawHeader(tools, texts, line, waveform, name_);

  const Frame frame = FrameOf(area, header, texts, waveform.scale.channels);
  const std::vector<std::vector<int>> strips = model_.Strips();
  const int strip_count = static_cast<int>(strips.size());
  plot_ = RECT{};
  if (frame.plot.width >= 2 && frame.plot.height >= strip_count && strip_count > 0) {
    plot_ = frame.plot.rect();
    model_.SetPlotWidth(frame.plot.width);
    const VisibleSamples visible = model_.Visible();
    const std::vector<std::vector<ColumnRange>>& columns = model_.VisibleColumns();
    const TimeTicks time = TimeTicksOfWindow(waveform, visible.first, visible.count, visible.axis, frame.plot.left,
                                             frame.plot.width, kStyle.time_tick_spacing);
    const std::vector<Message> lines = model_.ReadoutLines();
    const std::vector<Band> bands = StripBands(frame.plot.top, frame.plot.height, strip_count, kStyle.strip_gap);
    for (int i = 0; i < strip_count; ++i) {
      const Band& band = bands[static_cast<std::size_t>(i)];
      const Box strip{frame.plot.left, band.top, frame.plot.width, band.height};
      DrawStrip(dc, tools, texts, frame, strip, model_, strips[static_cast<std::size_t>(i)], columns, time, visible,
                lines);
    }
    DrawTimeAxis(tools, texts, frame.plot, time);
    DrawTriggerMarker(dc, tools, texts, frame.plot, waveform, visible);
    DrawCursors(dc, tools, texts, frame.plot, model_);
    DrawTimeReadout(tools, texts, frame.plot, lines);
  }
  ::RestoreDC(dc, saved);
}

}  // namespace memmerge::ui::win32
