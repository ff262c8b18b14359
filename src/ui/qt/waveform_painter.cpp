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

// A record no longer than twice the width: a line through every sample.
void DrawSamples(QPainter& painter, int left, const Waveform& waveform, int c, const SampleAxis& samples,
                 const ValueAxis& axis, double per_count) {
  const std::int64_t count = waveform.sample_count();
  if (count == 1) {
    const double x = left + samples.XOfSample(0);
    const double y = axis.YOf(waveform.Value(0, c) * per_count);
    painter.drawLine(QPointF(x - 2, y), QPointF(x + 2, y));
    return;
  }
  QPolygonF line;
  line.reserve(static_cast<qsizetype>(count));
  for (std::int64_t k = 0; k < count; ++k) {
    line.append(QPointF(left + samples.XOfSample(k), axis.YOf(waveform.Value(k, c) * per_count)));
  }
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.drawPolyline(line);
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

// One channel's strip: grid, trace, value labels, the channel's label and range.
void DrawStrip(QPainter& painter, const Lettering& texts, const Frame& frame, const QRect& rect,
               const Waveform& waveform, int c, const std::vector<ColumnRange>& columns, const TimeTicks& time,
               const SampleAxis& samples) {
  const ScaledChannel& channel = waveform.scale.channels[static_cast<std::size_t>(c)];
  // The scale fits the channel's whole record: its extremes are those of its columns.
  const ChannelPlotScale scale = PlotScaleOf(channel);
  const StripValues strip = StripValuesOf(columns, scale, rect.height(), texts.line + kStyle.value_tick_gap);
  const ValueAxis values(strip.span, rect.top(), rect.height());
  const std::vector<double>& value_ticks = strip.ticks;

  // Grid, then the frame and the trace over it.
  painter.setPen(Colour(kStyle.grid));
  for (const int x : time.x) painter.drawLine(x, rect.top(), x, rect.bottom());
  for (const double tick : value_ticks) {
    const int y = static_cast<int>(std::lround(values.YOf(tick)));
    painter.setPen(tick == 0 ? Colour(kStyle.zero_line) : Colour(kStyle.grid));
    painter.drawLine(rect.left(), y, rect.right(), y);
  }
  painter.setPen(Colour(kStyle.frame));
  painter.drawRect(rect.adjusted(0, 0, -1, -1));
  painter.save();
  painter.setClipRect(rect);
  painter.setPen(QPen(Colour(kStyle.TraceOf(c)), 1));
  if (samples.by_columns()) {
    DrawColumns(painter, rect.left(), columns, values, scale.per_count);
  } else {
    DrawSamples(painter, rect.left(), waveform, c, samples, values, scale.per_count);
  }
  painter.restore();

  // The value labels beside the strip, kept inside its height.
  painter.setFont(texts.regular);
  painter.setPen(Colour(kStyle.text));
  for (const double tick : value_ticks) {
    const int y = static_cast<int>(std::lround(values.YOf(tick)));
    const int top = std::clamp(y - texts.line / 2, rect.top(), std::max(rect.top(), rect.bottom() + 1 - texts.line));
    QString text = Text(TickText(tick, strip.step));
    if (!scale.unit.empty()) text += Text(" " + scale.unit);
    painter.drawText(QRect(rect.left() - kStyle.label_gap - frame.value_width, top, frame.value_width, texts.line),
                     Qt::AlignRight | Qt::AlignVCenter, text);
  }

  // The channel's label and its range as the channel panel shows them.
  painter.setFont(texts.bold);
  const QString label = Text(channel.label);
  painter.drawText(QRect(frame.labels_left, rect.top(), frame.label_width, texts.box), Qt::AlignLeft | Qt::AlignVCenter,
                   label);
  DrawValueBox(painter, frame.labels_left + texts.bold_metrics.horizontalAdvance(label) + 4, rect.top(), texts.box,
               Text(RangeCaption(channel)));
}

// The trigger point: a red line through every strip under a red mark.
void DrawTriggerMarker(QPainter& painter, const QRect& plot, const Waveform& waveform, const SampleAxis& samples) {
  const std::int32_t trigger = waveform.scale.pretrigger_samples;
  if (trigger < 0 || trigger >= waveform.sample_count()) return;
  // On the trigger sample's column, where its edge is drawn.
  const int x = plot.left() + static_cast<int>(std::floor(samples.XOfSample(trigger)));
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

WaveformPainter::WaveformPainter(const Waveform& waveform, std::string name)
    : waveform_(waveform), name_(std::move(name)) {}

void WaveformPainter::Reduce(int columns) {
  if (columns == reduced_columns_) return;
  columns_ = MinMaxColumnsOfAllChannels(waveform_, 0, waveform_.sample_count(), columns);
  reduced_columns_ = columns;
}

void WaveformPainter::Paint(QPainter& painter, const QRect& area) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.fillRect(area, Colour(kStyle.ground));
  const Lettering texts(painter);
  const QRect line(area.left() + kStyle.margin, area.top() + kStyle.margin, area.width() - 2 * kStyle.margin,
                   texts.box);
  const QRect header = DrawHeader(painter, texts, line, waveform_, name_);

  const Frame frame = FrameOf(area, header, texts, waveform_.scale.channels);
  const int channel_count = static_cast<int>(waveform_.scale.channels.size());
  if (frame.plot.width() >= 2 && frame.plot.height() >= channel_count && channel_count > 0) {
    Reduce(frame.plot.width());
    const SampleAxis samples(waveform_.sample_count(), frame.plot.width());
    const TimeTicks time =
        TimeTicksOf(waveform_, samples, frame.plot.left(), frame.plot.width(), kStyle.time_tick_spacing);
    const std::vector<Band> bands = StripBands(frame.plot.top(), frame.plot.height(), channel_count, kStyle.strip_gap);
    for (int c = 0; c < channel_count; ++c) {
      const Band& band = bands[static_cast<std::size_t>(c)];
      const QRect strip(frame.plot.left(), band.top, frame.plot.width(), band.height);
      DrawStrip(painter, texts, frame, strip, waveform_, c, columns_[static_cast<std::size_t>(c)], time, samples);
    }
    DrawTimeAxis(painter, texts, frame.plot, time);
    DrawTriggerMarker(painter, frame.plot, waveform_, samples);
  }
  painter.restore();
}

QImage RenderWaveform(const Waveform& waveform, const std::string& name, QSize size) {
  QImage image(size, QImage::Format_RGB32);
  // 96 dots per inch, so that a viewer shows the picture pixel for pixel.
  image.setDotsPerMeterX(3780);
  image.setDotsPerMeterY(3780);
  image.fill(Colour(kStyle.ground));
  QPainter painter(&image);
  WaveformPainter(waveform, name).Paint(painter, image.rect());
  return image;
}

}  // namespace memmerge::ui::qt
