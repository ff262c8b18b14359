#include "ui/qt/waveform_painter.h"

#include <QFontMetrics>
#include <QLine>
#include <QPainter>
#include <QPolygon>
#include <QPolygonF>
#include <algorithm>
#include <cmath>

#include "ui/form01_layout.h"
#include "ui/picture_style.h"
#include "ui/plot_geometry.h"
#include "ui/qt/font_fallback.h"
#include "ui/waveform_picture.h"

namespace memmerge::ui::qt {
namespace {

// Every size and colour is the one picture style both painters take.
constexpr const PictureStyle& kStyle = kPictureStyle;

QColor Colour(const Rgb& rgb) { return QColor(rgb.red, rgb.green, rgb.blue); }

QString Text(const std::string& text) { return QString::fromStdString(text); }

QFont PlotFont(bool bold) {
  QFont font = WindowFont(FontSpec{kStyle.font, 9, bold});
  font.setPixelSize(kStyle.text_pixels);
  return font;
}

// A value as the window shows one: bold on cyan inside a single-line border. Returns
// the box's width.
int DrawValueBox(QPainter& painter, int left, int top, int height, const QString& text) {
  const QFontMetrics metrics(painter.font(), painter.device());
  const int width = metrics.horizontalAdvance(text) + 2 * kStyle.box_padding + 2;
  const QRect box(left, top, width, height);
  painter.fillRect(box, Colour(kStyle.value_back));
  painter.setPen(Colour(kStyle.text));
  painter.drawRect(box.adjusted(0, 0, -1, -1));
  painter.drawText(box, Qt::AlignCenter, text);
  return width;
}

int BoxWidth(const QFontMetrics& bold, const QString& text) {
  return bold.horizontalAdvance(text) + 2 * kStyle.box_padding + 2;
}

// The two fonts of the picture and the heights of a line of text and a value box.
struct Lettering {
  explicit Lettering(const QPainter& painter)
      : regular(PlotFont(false)),
        bold(PlotFont(true)),
        regular_metrics(regular, painter.device()),
        bold_metrics(bold, painter.device()),
        line(std::max(regular_metrics.height(), bold_metrics.height())),
        box(line + 4) {}
  QFont regular;
  QFont bold;
  QFontMetrics regular_metrics;
  QFontMetrics bold_metrics;
  int line;
  int box;
};

// Where the parts of the picture go: the channels' labels, their value labels, and the
// rectangle that the strips share.
struct Frame {
  int labels_left = 0;
  int label_width = 0;
  int value_width = 0;
  QRect plot;
};

// The recording's information in the window's words, on as many lines as the width
// needs (PlaceHeaderItems): nothing is left out. Returns the header's rectangle.
QRect DrawHeader(QPainter& painter, const Lettering& texts, const QRect& line, const Waveform& waveform,
                 const std::string& name) {
  const QFont& regular = texts.regular;
  const QFont& bold = texts.bold;
  const QFontMetrics& regular_metrics = texts.regular_metrics;
  const QFontMetrics& bold_metrics = texts.bold_metrics;

  painter.setPen(Colour(kStyle.text));
  painter.setFont(bold);
  const QString file = Text(name);
  painter.drawText(line, Qt::AlignLeft | Qt::AlignVCenter, file);
  const std::vector<PictureHeaderItem> items = PictureHeaderItems(waveform);
  std::vector<int> widths;
  for (const PictureHeaderItem& item : items) {
    const QString unit = QString::fromUtf8(item.unit);
    widths.push_back(regular_metrics.horizontalAdvance(QString::fromUtf8(item.caption)) + 4 +
                     BoxWidth(bold_metrics, Text(item.value)) +
                     (unit.isEmpty() ? 0 : 2 + regular_metrics.horizontalAdvance(unit)));
  }
  const HeaderPlacement placement =
      PlaceHeaderItems(bold_metrics.horizontalAdvance(file), widths, line.width(), kStyle.item_gap);
  for (std::size_t i = 0; i < items.size(); ++i) {
    const PictureHeaderItem& item = items[i];
    const QString caption = QString::fromUtf8(item.caption);
    const QString value = Text(item.value);
    const QString unit = QString::fromUtf8(item.unit);
    const int top = line.top() + placement.items[i].line * (line.height() + kStyle.box_padding);
    int x = line.left() + placement.items[i].x;
    painter.setFont(regular);
    painter.setPen(Colour(kStyle.text));
    painter.drawText(QRect(x, top, line.right() - x, line.height()), Qt::AlignLeft | Qt::AlignVCenter, caption);
    x += regular_metrics.horizontalAdvance(caption) + 4;
    painter.setFont(bold);
    x += DrawValueBox(painter, x, top, line.height(), value);
    if (!unit.isEmpty()) {
      painter.setFont(regular);
      painter.setPen(Colour(kStyle.text));
      painter.drawText(QRect(x + 2, top, line.right() - x, line.height()), Qt::AlignLeft | Qt::AlignVCenter, unit);
    }
  }
  return QRect(line.left(), line.top(), line.width(),
               placement.lines * line.height() + (placement.lines - 1) * kStyle.box_padding);
}

// The trace of one channel by columns, one stroke a column.
void DrawColumns(QPainter& painter, int left, const std::vector<ColumnRange>& columns, const ValueAxis& axis,
                 double per_count) {
  const std::vector<ColumnStroke> strokes = ColumnStrokes(columns, axis, per_count);
  QVector<QLine> lines;
  lines.reserve(static_cast<qsizetype>(strokes.size()));
  for (std::size_t x = 0; x < strokes.size(); ++x) {
    const int at = left + static_cast<int>(x);
    lines.append(QLine(at, strokes[x].top, at, strokes[x].bottom));
  }
  painter.drawLines(lines);
}

// A window no longer than twice the width: a line through every sample, and the
// samples just outside it so that the line runs to the edges; dots where samples lie
// apart.
void DrawSamples(QPainter& painter, int left, const Waveform& waveform, int c, const VisibleSamples& visible,
                 const ValueAxis& axis, double per_count) {
  const std::int64_t from = std::max<std::int64_t>(0, visible.first - 1);
  const std::int64_t to = std::min(waveform.sample_count(), visible.first + visible.count + 1);
  const auto point = [&](std::int64_t k) {
    return QPointF(left + visible.axis.XOfSample(k - visible.first), axis.YOf(waveform.Value(k, c) * per_count));
  };
  if (to - from == 1) {
    const QPointF at = point(from);
    painter.drawLine(at - QPointF(2, 0), at + QPointF(2, 0));
    return;
  }
  QPolygonF line;
  line.reserve(static_cast<qsizetype>(to - from));
  for (std::int64_t k = from; k < to; ++k) line.append(point(k));
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.drawPolyline(line);
  if (visible.dots) {
    painter.setBrush(painter.pen().color());
    for (const QPointF& at : line) painter.drawEllipse(at, kStyle.dot_radius, kStyle.dot_radius);
    painter.setBrush(Qt::NoBrush);
  }
  painter.setRenderHint(QPainter::Antialiasing, false);
}

// Left of the strips each channel's label and range box on one line, then the value
// labels, as wide as a five-digit value with two decimals and the widest unit; below
// them the time labels and the axis's title.
Frame FrameOf(const QRect& area, const QRect& header, const Lettering& texts,
              const std::vector<ScaledChannel>& channels) {
  Frame frame;
  int unit_width = 0;
  for (const ScaledChannel& channel : channels) {
    frame.label_width = std::max(frame.label_width, texts.bold_metrics.horizontalAdvance(Text(channel.label)) + 4 +
                                                        BoxWidth(texts.bold_metrics, Text(RangeCaption(channel))));
    unit_width = std::max(unit_width, texts.regular_metrics.horizontalAdvance(Text(" " + PlotScaleOf(channel).unit)));
  }
  frame.value_width = texts.regular_metrics.horizontalAdvance(QStringLiteral("-0000.00")) + unit_width;
  frame.labels_left = area.left() + kStyle.margin;
  const int left = frame.labels_left + frame.label_width + kStyle.label_gap + frame.value_width + kStyle.label_gap;
  const int right = area.right() - kStyle.margin - texts.regular_metrics.horizontalAdvance(QStringLiteral("-000")) / 2;
  const int top = header.bottom() + 1 + kStyle.trigger_mark_height + 4;
  const int bottom = area.bottom() - kStyle.margin - 2 * texts.line - kStyle.tick_length - 4;
  frame.plot = QRect(QPoint(left, top), QPoint(right, bottom));
  return frame;
}

void DrawTimeAxis(QPainter& painter, const Lettering& texts, const QRect& plot, const TimeTicks& time) {
  painter.setFont(texts.regular);
  painter.setPen(Colour(kStyle.text));
  const int labels_top = plot.bottom() + kStyle.tick_length + 2;
  for (std::size_t i = 0; i < time.values.size(); ++i) {
    const int x = time.x[i];
    painter.drawLine(x, plot.bottom() + 1, x, plot.bottom() + kStyle.tick_length);
    const QString text = Text(TickText(time.values[i], time.step));
    const int width = texts.regular_metrics.horizontalAdvance(text);
    painter.drawText(QRect(x - width / 2 - 1, labels_top, width + 2, texts.line), Qt::AlignCenter, text);
  }
  const QString title = QStringLiteral("トリガ点からの時間 [") + Text(time.unit.name) + QLatin1Char(']');
  painter.drawText(QRect(plot.left(), labels_top + texts.line, plot.width(), texts.line), Qt::AlignCenter, title);
}

// One strip: grid, the traces of its channels (one, or an overlaid pair), value
// labels, each channel's label and range, and what the cursors read in it.
void DrawStrip(QPainter& painter, const Lettering& texts, const Frame& frame, const QRect& rect,
               const PreviewModel& model, const std::vector<int>& strip,
               const std::vector<std::vector<ColumnRange>>& columns, const TimeTicks& time,
               const VisibleSamples& visible, const std::vector<Message>& lines) {
  const Waveform& waveform = model.waveform();
  const ScaledChannel& first = waveform.scale.channels[static_cast<std::size_t>(strip.front())];
  // The axis holds the strip's channels' whole record (or every channel's), so that it
  // stays while the window moves; it reads in the unit of the first.
  const ChannelPlotScale scale = PlotScaleOf(first);
  const auto [low, high] = model.StripExtremes(strip);
  const StripValues values_of = StripValuesOfSpan(low, high, scale, rect.height(), texts.line + kStyle.value_tick_gap);
  const ValueAxis values(values_of.span, rect.top(), rect.height());

  // Grid, then the frame and the traces over it.
  painter.setPen(Colour(kStyle.grid));
  for (const int x : time.x) painter.drawLine(x, rect.top(), x, rect.bottom());
  for (const double tick : values_of.ticks) {
    const int y = static_cast<int>(std::lround(values.YOf(tick)));
    painter.setPen(tick == 0 ? Colour(kStyle.zero_line) : Colour(kStyle.grid));
    painter.drawLine(rect.left(), y, rect.right(), y);
  }
  painter.setPen(Colour(kStyle.frame));
  painter.drawRect(rect.adjusted(0, 0, -1, -1));
  painter.save();
  painter.setClipRect(rect);
  for (const int c : strip) {
    const double per_count = model.PerCountOnAxis(c, strip);
    painter.setPen(QPen(Colour(kStyle.TraceOf(c)), 1));
    if (visible.axis.by_columns()) {
      DrawColumns(painter, rect.left(), columns[static_cast<std::size_t>(c)], values, per_count);
    } else {
      DrawSamples(painter, rect.left(), waveform, c, visible, values, per_count);
    }
  }
  // Each channel's readout line (after the times; none while no cursor is set) in the
  // strip's top left corner, on its own ground.
  painter.setFont(texts.regular);
  int y = rect.top() + 2;
  for (const int c : strip) {
    const auto line = static_cast<std::size_t>(c) + 1;
    if (line >= lines.size() || y + texts.line > rect.bottom()) break;
    const QString text = QString::fromStdString(Japanese(lines[line]));
    const int width = texts.regular_metrics.horizontalAdvance(text) + 6;
    painter.fillRect(QRect(rect.left() + 2, y, width, texts.line), Colour(kStyle.readout_back));
    painter.setPen(Colour(kStyle.TraceOf(c)));
    painter.drawText(QRect(rect.left() + 5, y, width, texts.line), Qt::AlignLeft | Qt::AlignVCenter, text);
    y += texts.line;
  }
  painter.restore();

  // The value labels beside the strip, kept inside its height.
  painter.setFont(texts.regular);
  painter.setPen(Colour(kStyle.text));
  for (const double tick : values_of.ticks) {
    const int tick_y = static_cast<int>(std::lround(values.YOf(tick)));
    const int top =
        std::clamp(tick_y - texts.line / 2, rect.top(), std::max(rect.top(), rect.bottom() + 1 - texts.line));
    QString text = Text(TickText(tick, values_of.step));
    if (!scale.unit.empty()) text += Text(" " + scale.unit);
    painter.drawText(QRect(rect.left() - kStyle.label_gap - frame.value_width, top, frame.value_width, texts.line),
                     Qt::AlignRight | Qt::AlignVCenter, text);
  }

  // Each channel's label and its range as the channel panel shows them, the second of
  // a pair under the first in its own colour.
  int label_top = rect.top();
  for (const int c : strip) {
    const ScaledChannel& channel = waveform.scale.channels[static_cast<std::size_t>(c)];
    painter.setFont(texts.bold);
    painter.setPen(strip.size() > 1 ? Colour(kStyle.TraceOf(c)) : Colour(kStyle.text));
    const QString label = Text(channel.label);
    painter.drawText(QRect(frame.labels_left, label_top, frame.label_width, texts.box),
                     Qt::AlignLeft | Qt::AlignVCenter, label);
    DrawValueBox(painter, frame.labels_left + texts.bold_metrics.horizontalAdvance(label) + 4, label_top, texts.box,
                 Text(RangeCaption(channel)));
    label_top += texts.box + 2;
  }
}

// The cursors through every strip, each with its letter over the plot, and the shade of
// a window being selected.
void DrawCursors(QPainter& painter, const Lettering& texts, const QRect& plot, const PreviewModel& model) {
  if (const auto selection = model.Selection()) {
    const int from = plot.left() + static_cast<int>(std::floor(std::min(selection->first, selection->second)));
    const int to = plot.left() + static_cast<int>(std::floor(std::max(selection->first, selection->second)));
    QColor shade = Colour(kStyle.selection);
    shade.setAlpha(110);
    painter.fillRect(
        QRect(QPoint(std::max(from, plot.left()), plot.top()), QPoint(std::min(to, plot.right()), plot.bottom())),
        shade);
  }
  painter.setFont(texts.bold);
  const std::pair<std::optional<double>, const Rgb*> cursors[] = {{model.cursor_a(), &kStyle.cursor_a},
                                                                  {model.cursor_b(), &kStyle.cursor_b}};
  const char* names[] = {"A", "B"};
  for (int i = 0; i < 2; ++i) {
    if (!cursors[i].first) continue;
    const double column = model.ColumnOfTime(*cursors[i].first);
    if (column < 0 || column >= model.plot_width()) continue;
    const int x = plot.left() + static_cast<int>(std::floor(column));
    painter.setPen(QPen(Colour(*cursors[i].second), 1));
    painter.drawLine(x, plot.top() - 2, x, plot.bottom());
    painter.drawText(QRect(x - 20, plot.top() - 2 - texts.line, 40, texts.line), Qt::AlignCenter,
                     QString::fromLatin1(names[i]));
  }
}

// The times of the cursors, right-aligned in the row over the plot.
void DrawTimeReadout(QPainter& painter, const Lettering& texts, const QRect& plot, const std::vector<Message>& lines) {
  if (lines.empty()) return;
  const QString text = QString::fromStdString(Japanese(lines.front()));
  const int width = texts.regular_metrics.horizontalAdvance(text) + 6;
  const QRect box(plot.right() + 1 - width, plot.top() - 2 - texts.line, width, texts.line);
  painter.fillRect(box, Colour(kStyle.readout_back));
  painter.setFont(texts.regular);
  painter.setPen(Colour(kStyle.text));
  painter.drawText(box, Qt::AlignCenter, text);
}

// The trigger point: a red line through every strip under a red mark.
void DrawTriggerMarker(QPainter& painter, const QRect& plot, const Waveform& waveform, const VisibleSamples& visible) {
  const std::int64_t trigger = waveform.scale.pretrigger_samples;
  if (trigger < visible.first || trigger >= visible.first + visible.count) return;
  // On the trigger sample's column, where its edge is drawn.
  const int x = plot.left() + static_cast<int>(std::floor(visible.axis.XOfSample(trigger - visible.first)));
  painter.setPen(QPen(Colour(kStyle.trigger), 1, Qt::DashLine));
  painter.drawLine(x, plot.top() - 2, x, plot.bottom());
  const int mark_bottom = plot.top() - 3;
  const int mark_top = mark_bottom - kStyle.trigger_mark_height + 4;
  painter.setPen(Colour(kStyle.trigger));
  painter.setBrush(Colour(kStyle.trigger));
  painter.drawPolygon(QPolygon({QPoint(x - 5, mark_top), QPoint(x + 5, mark_top), QPoint(x, mark_bottom)}));
  painter.setBrush(Qt::NoBrush);
  painter.drawText(QRect(x + 8, mark_bottom - kStyle.trigger_mark_height, 200, kStyle.trigger_mark_height),
                   Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("トリガ"));
}

}  // namespace

WaveformPainter::WaveformPainter(PreviewModel& model, std::string name) : model_(model), name_(std::move(name)) {}

void WaveformPainter::Paint(QPainter& painter, const QRect& area) {
  const Waveform& waveform = model_.waveform();
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.fillRect(area, Colour(kStyle.ground));
  const Lettering texts(painter);
  const QRect line(area.left() + kStyle.margin, area.top() + kStyle.margin, area.width() - 2 * kStyle.margin,
                   texts.box);
  const QRect header = DrawHeader(painter, texts, line, waveform, name_);

  const Frame frame = FrameOf(area, header, texts, waveform.scale.channels);
  const std::vector<std::vector<int>> strips = model_.Strips();
  const int strip_count = static_cast<int>(strips.size());
  plot_ = QRect();
  if (frame.plot.width() >= 2 && frame.plot.height() >= strip_count && strip_count > 0) {
    plot_ = frame.plot;
    model_.SetPlotWidth(frame.plot.width());
    const VisibleSamples visible = model_.Visible();
    const std::vector<std::vector<ColumnRange>>& columns = model_.VisibleColumns();
    const TimeTicks time = TimeTicksOfWindow(waveform, visible.first, visible.count, visible.axis, frame.plot.left(),
                                             frame.plot.width(), kStyle.time_tick_spacing);
    const std::vector<Message> lines = model_.ReadoutLines();
    const std::vector<Band> bands = StripBands(frame.plot.top(), frame.plot.height(), strip_count, kStyle.strip_gap);
    for (int i = 0; i < strip_count; ++i) {
      const Band& band = bands[static_cast<std::size_t>(i)];
      const QRect strip(frame.plot.left(), band.top, frame.plot.width(), band.height);
      DrawStrip(painter, texts, frame, strip, model_, strips[static_cast<std::size_t>(i)], columns, time, visible,
                lines);
    }
    DrawTimeAxis(painter, texts, frame.plot, time);
    DrawTriggerMarker(painter, frame.plot, waveform, visible);
    DrawCursors(painter, texts, frame.plot, model_);
    DrawTimeReadout(painter, texts, frame.plot, lines);
  }
  painter.restore();
}

QImage RenderWaveform(PreviewModel& model, const std::string& name, QSize size) {
  QImage image(size, QImage::Format_RGB32);
  // 96 dots per inch, so that a viewer shows the picture pixel for pixel.
  image.setDotsPerMeterX(3780);
  image.setDotsPerMeterY(3780);
  image.fill(Colour(kStyle.ground));
  QPainter painter(&image);
  WaveformPainter(model, name).Paint(painter, image.rect());
  return image;
}

QImage RenderWaveform(const Waveform& waveform, const std::string& name, QSize size) {
  PreviewModel model(waveform);
  return RenderWaveform(model, name, size);
}

}  // namespace memmerge::ui::qt
