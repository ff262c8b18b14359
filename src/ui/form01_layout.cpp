#include "ui/form01_layout.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>

#include "ui/panel_fields.h"

namespace memmerge::ui {
namespace {

using enum ControlName;

constexpr FontSpec kDefaultFont{"ＭＳ Ｐゴシック", 9.75};
constexpr FontSpec kBoldDefaultFont{"ＭＳ Ｐゴシック", 9.75, true};
constexpr FontSpec kDirectoryFrameFont{"System", 13.5, true};
constexpr FontSpec kChannelFrameFont{"ＭＳ ゴシック", 11.25};
constexpr FontSpec kStartButtonFont{"ＭＳ ゴシック", 12};
constexpr FontSpec kExitButtonFont{"System", 13.5, true};
constexpr FontSpec kProgressFont{"ＭＳ Ｐゴシック", 20.25, true, true};
constexpr FontSpec kChannelCaptionFont{"ＭＳ ゴシック", 14.25};
constexpr FontSpec kInvertHeadingFont{"ＭＳ Ｐゴシック", 8.25};

constexpr Rgb kProgressFore{255, 0, 0};
constexpr Rgb kProgressBack{0, 192, 192};

constexpr int kTwipsPerPoint = 20;

constexpr std::string_view kWindowCaption = "メモリーハイコーダ波形データの合成(2012/10/06)";
constexpr int kClientWidth = 12930;

// The alignment row and the status line are this window's own additions: the row under
// the buttons' row, then one line across the whole width for the summary of the last
// merge run. The client area grows by their heights and margins.
constexpr int kAlignmentRowTop = 6990;
constexpr int kAlignmentRowHeight = 315;
constexpr int kStatusLineTop = kAlignmentRowTop + kAlignmentRowHeight + 75;
constexpr int kStatusLineHeight = 255;
constexpr int kClientHeight = kStatusLineTop + kStatusLineHeight + 75;

// Sizes the window leaves open for the channel captions and the invert headings: wide
// and high enough for "ch16" and the heading in their fonts, clear of the range beside
// them.
constexpr int kChannelCaptionWidth = 585;
constexpr int kChannelCaptionHeight = 285;
constexpr int kInvertHeadingWidth = 375;
constexpr int kInvertHeadingHeight = 195;
constexpr int kInvertHeadingTop = 300;

constexpr std::string_view kChannelCaptions[kChannelRows] = {
    "ch1", "ch2",  "ch3",  "ch4",  "ch5",  "ch6",  "ch7",  "ch8",
    "ch9", "ch10", "ch11", "ch12", "ch13", "ch14", "ch15", "ch16",
};

// Both panels show ch1 to ch16 at start, in their own row order.
constexpr int InitialChannelNumber(int side, int row) { return side == 0 ? row + 1 : 2 * (row % 8) + row / 8 + 1; }

// The interpolations in the order of Resampling: linear, band-limited.
constexpr std::string_view kInterpolations[] = {"直線", "帯域制限"};

// Room enough for every row; the built table is cut to its length below.
constexpr std::size_t kRowCapacity = 256;

struct Table {
  std::array<ControlLayout, kRowCapacity> rows{};
  std::size_t size = 0;
};

class TableBuilder {
 public:
  constexpr explicit TableBuilder(Table& table) : table_(table) {}

  constexpr void In(std::optional<ControlId> container) { container_ = container; }

  constexpr ControlLayout& Add(ControlName name, std::optional<int> index, int left, int top, int width, int height,
                               std::string_view caption = {}) {
    ControlLayout& row = table_.rows[table_.size++];
    row.id = {name, index};
    row.container = container_;
    row.left = left;
    row.top = top;
    row.width = width;
    row.height = height;
    row.caption = caption;
    row.font = kDefaultFont;
    return row;
  }

  constexpr ControlLayout& Frame(ControlName name, int index, int left, int top, int width, int height,
                                 std::string_view caption, const FontSpec& font) {
    ControlLayout& row = Add(name, index, left, top, width, height, caption);
    row.font = font;
    return row;
  }

  // A value label: bold on cyan inside a single-line border.
  constexpr ControlLayout& Value(ControlName name, int index, int left, int top, int width, int height,
                                 TextAlignment alignment, AutoSize auto_size = AutoSize::None) {
    ControlLayout& row = Add(name, index, left, top, width, height);
    row.font = kBoldDefaultFont;
    row.alignment = alignment;
    row.auto_size = auto_size;
    row.back_colour = kValueLabelBack;
    row.border = true;
    return row;
  }

 private:
  Table& table_;
  std::optional<ControlId> container_;
};

// Off at start, so that a run is the merge as recorders have always been merged until
// the user asks for the correction. The reference channels are named by label, as each
// pair finds them among its own channels: ch1 on both sides at start.
constexpr void AddAlignmentRow(TableBuilder& t) {
  constexpr int top = kAlignmentRowTop;
  constexpr int label_top = top + (kAlignmentRowHeight - 195) / 2;
  t.Add(Check3, {}, 120, top + 30, 2580, 255, "基準信号で位置合わせ");
  t.Add(Label42, 0, 2820, label_top, 780, 195, "マスター");
  t.Add(Combo1, 0, 3660, top, 960, kAlignmentRowHeight, "ch1").entries = kChannelCaptions;
  t.Add(Label42, 1, 4800, label_top, 780, 195, "スレーブ");
  t.Add(Combo1, 1, 5640, top, 960, kAlignmentRowHeight, "ch1").entries = kChannelCaptions;
  t.Add(Label42, 2, 6780, label_top, 390, 195, "補間");
  t.Add(Combo2, {}, 7230, top, 1380, kAlignmentRowHeight, "直線").entries = kInterpolations;
}

constexpr void AddWindowLevel(TableBuilder& t) {
  t.In({});
  const auto channel_frame = [&](int s, int top, int width, int height) {
    t.Frame(Frame18, s, 9240, top, width, height, "入力レンジ(/DIV)", kChannelFrameFont);
  };
  const auto file_name = [&](int s, int top) {
    t.Add(Label37, s, 5460, top, 1485, 195, "読み込み中データ");
    ControlLayout& name = t.Value(InFileName, s, 7020, top, 1380, 255, TextAlignment::Left);
    // A name rather than a measured value: regular weight on the lighter ground.
    name.font = kDefaultFont;
    name.back_colour = kFileNameBack;
  };
  const auto directory_frame = [&](int s, int top) {
    t.Frame(Frame13, s, 60, top, 5115, 2655, s == 0 ? "入力データフォルダ(マスター)" : "入力データフォルダ(スレーブ)",
            kDirectoryFrameFont);
  };
  const auto information_frame = [&](int s, int top) {
    t.Frame(Frame19, s, 5280, top, 3915, 2475, "入力ファイル情報", kDefaultFont);
  };
  // Top to bottom, as the window was first drawn.
  channel_frame(0, 60, 3495, 2925);
  file_name(0, 120);
  directory_frame(0, 180);
  information_frame(0, 420);
  directory_frame(1, 3000);
  channel_frame(1, 3000, 3555, 2955);
  file_name(1, 3120);
  information_frame(1, 3480);
  t.Add(Label8, {}, 420, 5700, 1440, 270, "出力ファイル");
  t.Add(Check1, {}, 2340, 5700, 2895, 255, "合成後、元ののファイルを削除");
  t.Add(Text1, {}, 300, 6000, 4635, 315);
  t.Add(Label38, {}, 5580, 6180, 2010, 195, "ファイル合成時差チェック");
  t.Add(Command4, {}, 120, 6420, 1995, 480, "データ変換開始").font = kStartButtonFont;
  t.Add(Command1, {}, 2220, 6420, 1515, 495, "リフレッシュ");
  t.Add(Command5, {}, 3840, 6420, 1815, 495, "終　　了").font = kExitButtonFont;
  t.Add(Text4, {}, 6180, 6480, 375, 315, "5");
  t.Add(Label39, 1, 6000, 6540, 180, 195, "±");
  t.Add(Label39, 0, 6660, 6540, 90, 195, "s");
  AddAlignmentRow(t);
  t.Add(StatusLine, {}, 120, kStatusLineTop, kClientWidth - 240, kStatusLineHeight).border = true;
}

constexpr void AddDirectoryPanel(TableBuilder& t, int s) {
  t.In(ControlId{Frame13, s});
  t.Add(Label5, s, 120, 240, 1815, 240, "ディレクトリー");
  t.Add(Label4, s, 2760, 240, 1575, 240, "ドライブ装置");
  t.Add(Dir1, s, 60, 480, 2595, 1620);
  t.Add(Drive1, s, 2760, 480, 2235, 315);
  t.Add(File1, s, 2700, 840, 2370, 1260);
  // Above the latest start, which grows to the right under it.
  t.Value(Label36, 3 * s + 2, 3540, 2100, 120, 240, TextAlignment::Right, AutoSize::KeepRightEdge);
  t.Add(Label34, 3 * s + 2, 3720, 2100, 510, 195, "データ");
  // Clear of the first and last start under it, which grow to the left over its column.
  t.Add(Label34, 3 * s, 360, 2130, 780, 195, "測定期間");
  t.Value(Label36, 3 * s, 2235, 2340, 120, 255, TextAlignment::Right, AutoSize::KeepRightEdge);
  t.Add(Label34, 3 * s + 1, 2400, 2340, 195, 195, "～");
  t.Value(Label36, 3 * s + 1, 2640, 2340, 120, 255, TextAlignment::Left, AutoSize::KeepLeftEdge);
  // Last, so that it lies over the range and count while a catalogue is built.
  ControlLayout& progress = t.Add(Label41, s, 1500, 2160, 2700, 465, "データロード中");
  progress.font = kProgressFont;
  progress.fore_colour = kProgressFore;
  progress.back_colour = kProgressBack;
  progress.border = true;
  progress.visible = false;
}

// The information panel's captions and units are its fields' (panel_fields.def).
constexpr std::string_view Caption(PanelField field) { return RowOf(field).caption; }
constexpr std::string_view Unit(PanelField field) { return RowOf(field).unit; }

constexpr void AddInformationPanel(TableBuilder& t, int s) {
  using enum PanelField;
  t.In(ControlId{Frame19, s});
  const bool m = s == 0;
  // The static captions carry indexes of their own, which no handler uses.
  t.Add(Label120, m ? 1 : 0, 2640, 240, 915, 195, Caption(TotalSamples));
  t.Add(Label6, s, 120, 300, 975, 195, Caption(Model));
  t.Value(Label28, s, 1380, 300, 1155, 285, TextAlignment::Centre).caption = "----";
  t.Value(LabASn, s, 3330, 480, 150, 255, TextAlignment::Right, AutoSize::KeepRightEdge);
  t.Add(Label17, m ? 2 : 0, 3540, 480, 180, 180, Unit(TotalSamples));
  t.Add(Label32, s, 120, 600, 975, 195, Caption(StartDateText));
  // Wide enough for "12/10/06(土)" with air inside its border.
  t.Value(Label15, 4 * s, 1110, 600, 1425, 255, TextAlignment::Right);
  t.Add(Label33, s, 2640, 780, 1125, 195, Caption(SamplingRateKHz));
  t.Add(Label31, s, 120, 900, 1170, 195, Caption(StartTimeText));
  t.Value(Label15, 4 * s + 1, 1380, 900, 1155, 255, TextAlignment::Centre);
  t.Value(Label21, s, 3360, 1020, 150, 255, TextAlignment::Right, AutoSize::KeepRightEdge);
  t.Add(Label35, s, 3540, 1020, 360, 225, Unit(SamplingRateKHz));
  t.Value(Label15, 4 * s + 2, 1380, 1200, 1155, 255, TextAlignment::Centre);
  t.Add(Label29, s, 120, 1260, 1095, 195, Caption(TimePerDiv));
  t.Add(Label25, m ? 4 : 3, 2700, 1320, 630, 180, Caption(PretriggerPercent));
  t.Value(Label15, 4 * s + 3, 1380, 1500, 1155, 255, TextAlignment::Centre);
  t.Add(Label30, s, 120, 1560, 990, 195, Caption(RecordLengthDiv));
  t.Value(Label26, 2 * s, 2880, 1560, 630, 300, TextAlignment::Right);
  t.Add(Label25, m ? 5 : 2, 3555, 1560, 195, 195, Unit(PretriggerPercent));
  t.Add(Label27, m ? 9 : 0, 120, 1800, 1140, 195, RowOf(PanelField::SamplesPerDiv).group);
  t.Add(Label25, m ? 7 : 0, 2700, 1860, 780, 195, Caption(RecordTimeMs));
  t.Add(Label28, m ? 2 : 3, 300, 2040, 390, 195, Caption(SamplesPerDiv));
  t.Value(T_Div, s, 840, 2040, 510, 300, TextAlignment::Centre);
  t.Add(Label28, m ? 6 : 4, 1440, 2040, 390, 195, Caption(CountsPerDiv));
  t.Value(V_Div, s, 1920, 2040, 570, 300, TextAlignment::Centre);
  t.Value(Label26, 2 * s + 1, m ? 2610 : 2640, 2100, 960, 255, TextAlignment::Right);
  t.Add(Label25, m ? 6 : 1, 3600, 2100, 240, 195, Unit(RecordTimeMs));
}

constexpr void AddChannelPanel(TableBuilder& t, int s) {
  t.In(ControlId{Frame18, s});
  const bool m = s == 0;
  // Master rows alternate left and right; slave rows run down the left column first.
  const int caption_left[2] = {60, m ? 1740 : 1800};
  const int range_left[2] = {660, m ? 2340 : 2400};
  const int check_left[2] = {1440, m ? 3120 : 3180};
  const int heading_left[2] = {m ? 1440 : 1380, m ? 3060 : 3120};
  // The headings stand below the frame's caption, which reaches over the first column's
  // heading, with the caption's whole line above them at any dpi; the rows below them.
  for (int column = 0; column < 2; ++column) {
    t.Add(Label1, 2 * s + column, heading_left[column], kInvertHeadingTop, kInvertHeadingWidth, kInvertHeadingHeight,
          "反転")
        .font = kInvertHeadingFont;
  }
  for (int r = 0; r < kChannelRows; ++r) {
    const int line = m ? r / 2 : r % 8;
    const int column = m ? r % 2 : r / 8;
    const int top = kInvertHeadingTop + kInvertHeadingHeight + 300 * line;
    const int index = kChannelRows * s + r;
    t.Add(Label12, index, caption_left[column], top, kChannelCaptionWidth, kChannelCaptionHeight,
          kChannelCaptions[InitialChannelNumber(s, r) - 1])
        .font = kChannelCaptionFont;
    t.Value(Label14, index, range_left[column], top, 780, 255, TextAlignment::Centre);
    t.Add(Check2, index, check_left[column], top, 195, 255);
  }
}

constexpr Table BuildTable() {
  Table table;
  TableBuilder t(table);
  AddWindowLevel(t);
  for (int s = 0; s < kSides; ++s) {
    AddDirectoryPanel(t, s);
    AddInformationPanel(t, s);
    AddChannelPanel(t, s);
  }
  return table;
}

template <std::size_t N>
constexpr std::array<ControlLayout, N> FirstRows(const Table& table) {
  std::array<ControlLayout, N> rows{};
  std::copy_n(table.rows.begin(), N, rows.begin());
  return rows;
}

constexpr auto kRows = FirstRows<BuildTable().size>(BuildTable());

constexpr WindowLayout kWindow{kWindowCaption, kClientWidth, kClientHeight, kDefaultFont};

}  // namespace

const WindowLayout& Form01WindowLayout() { return kWindow; }

std::span<const ControlLayout> Form01Layout() { return kRows; }

const ControlLayout* FindLayout(ControlId id) {
  const auto found = std::find_if(kRows.begin(), kRows.end(), [id](const ControlLayout& row) { return row.id == id; });
  return found == kRows.end() ? nullptr : &*found;
}

int TwipsToPixels(int twips, double dpi) { return static_cast<int>(std::lround(twips * dpi / 1440.0)); }

int FontPixelHeight(const FontSpec& font, double dpi) {
  return static_cast<int>(std::lround(font.points * dpi / 72.0));
}

PixelRect PixelRectOf(const ControlLayout& layout, double dpi) {
  return {TwipsToPixels(layout.left, dpi), TwipsToPixels(layout.top, dpi), TwipsToPixels(layout.width, dpi),
          TwipsToPixels(layout.height, dpi)};
}

PixelRect SizedRect(const ControlLayout& layout, int text_width, double dpi) {
  PixelRect rect = PixelRectOf(layout, dpi);
  if (layout.auto_size == AutoSize::None) return rect;
  const int width = std::max(rect.width, text_width + 2 * kAutoSizeMarginPixels);
  if (layout.auto_size == AutoSize::KeepRightEdge) rect.left += rect.width - width;
  rect.width = width;
  return rect;
}

int CaptionBand(const ControlLayout& frame) {
  int band = frame.height;
  for (const ControlLayout& row : kRows) {
    if (row.container == frame.id) band = std::min(band, row.top);
  }
  return band;
}

bool CaptionFontExceedsBand(const ControlLayout& frame) {
  return frame.font.points * kTwipsPerPoint > CaptionBand(frame);
}

}  // namespace memmerge::ui
