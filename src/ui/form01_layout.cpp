#include "ui/form01_layout.h"

#include <algorithm>
#include <cmath>

#include "merge/output_path.h"
#include "ui/form01.h"

namespace memmerge::ui {
namespace {

const FontSpec kDefaultFont{"ＭＳ Ｐゴシック", 9.75};
const FontSpec kBoldDefaultFont{"ＭＳ Ｐゴシック", 9.75, true};
const FontSpec kDirectoryFrameFont{"System", 13.5, true};
const FontSpec kChannelFrameFont{"ＭＳ ゴシック", 11.25};
const FontSpec kStartButtonFont{"ＭＳ ゴシック", 12};
const FontSpec kExitButtonFont{"System", 13.5, true};
const FontSpec kProgressFont{"ＭＳ Ｐゴシック", 20.25, true, true};
const FontSpec kChannelCaptionFont{"ＭＳ ゴシック", 14.25};
const FontSpec kInvertHeadingFont{"ＭＳ Ｐゴシック", 8.25};

constexpr Rgb kProgressFore{255, 0, 0};
constexpr Rgb kProgressBack{0, 192, 192};

// The status line is this window's own addition: one line under the buttons' row,
// across the whole width, for the summary of the last merge run. The client area grows
// by its height and a margin.
constexpr int kStatusLineTop = 6990;
constexpr int kStatusLineHeight = 255;
constexpr int kClientHeight = kStatusLineTop + kStatusLineHeight + 75;

// Sizes the window leaves open for the channel captions and the "反転" headings: wide
// and high enough for "ch16" and "反転" in their fonts, clear of the range beside them.
constexpr int kChannelCaptionWidth = 585;
constexpr int kChannelCaptionHeight = 285;
constexpr int kInvertHeadingWidth = 375;
constexpr int kInvertHeadingHeight = 195;

struct Container {
  std::string name;
  std::optional<int> index;
};

class TableBuilder {
 public:
  explicit TableBuilder(std::vector<ControlLayout>& rows) : rows_(rows) {}

  void In(Container container) { container_ = std::move(container); }

  ControlLayout& Add(std::string name, std::optional<int> index, LayoutKind kind, int left, int top, int width,
                     int height, std::string caption = {}) {
    ControlLayout row;
    row.name = std::move(name);
    row.index = index;
    row.kind = kind;
    row.container = container_.name;
    row.container_index = container_.index;
    row.left = left;
    row.top = top;
    row.width = width;
    row.height = height;
    row.caption = std::move(caption);
    row.font = kDefaultFont;
    rows_.push_back(std::move(row));
    return rows_.back();
  }

  ControlLayout& Label(std::string name, std::optional<int> index, int left, int top, int width, int height,
                       std::string caption) {
    return Add(std::move(name), index, LayoutKind::Label, left, top, width, height, std::move(caption));
  }

  // A value label: bold on cyan inside a single-line border.
  ControlLayout& Value(std::string name, int index, int left, int top, int width, int height, TextAlignment alignment,
                       AutoSize auto_size = AutoSize::None) {
    ControlLayout& row = Add(std::move(name), index, LayoutKind::ValueLabel, left, top, width, height);
    row.font = kBoldDefaultFont;
    row.alignment = alignment;
    row.auto_size = auto_size;
    row.back_colour = kValueLabelBack;
    row.border = true;
    return row;
  }

 private:
  std::vector<ControlLayout>& rows_;
  Container container_;
};

void AddWindowLevel(TableBuilder& t) {
  t.In({});
  const auto frame = [&](const char* name, int index, int left, int top, int width, int height, const char* caption,
                         const FontSpec& font) {
    t.Add(name, index, LayoutKind::Frame, left, top, width, height, caption).font = font;
  };
  const auto file_name = [&](int s, int top) {
    ControlLayout& row = t.Value("InFileName", s, 7020, top, 1380, 255, TextAlignment::Left);
    // A name rather than a measured value: regular weight on the lighter ground.
    row.font = kDefaultFont;
    row.back_colour = kFileNameBack;
  };
  frame("Frame18", 0, 9240, 60, 3495, 2835, "入力レンジ(/DIV)", kChannelFrameFont);
  t.Label("Label37", 0, 5460, 120, 1485, 195, "読み込み中データ");
  file_name(0, 120);
  frame("Frame13", 0, 60, 180, 5115, 2655, "入力データフォルダ(マスター)", kDirectoryFrameFont);
  frame("Frame19", 0, 5280, 420, 3915, 2475, "入力ファイル情報", kDefaultFont);
  frame("Frame13", 1, 60, 3000, 5115, 2655, "入力データフォルダ(スレーブ)", kDirectoryFrameFont);
  frame("Frame18", 1, 9240, 3000, 3555, 2955, "入力レンジ(/DIV)", kChannelFrameFont);
  t.Label("Label37", 1, 5460, 3120, 1485, 195, "読み込み中データ");
  file_name(1, 3120);
  frame("Frame19", 1, 5280, 3480, 3915, 2475, "入力ファイル情報", kDefaultFont);
  t.Label("Label8", std::nullopt, 420, 5700, 1440, 270, "出力ファイル");
  t.Add("Check1", std::nullopt, LayoutKind::CheckBox, 2340, 5700, 2895, 255, "合成後、元ののファイルを削除");
  t.Add("Text1", std::nullopt, LayoutKind::TextBox, 300, 6000, 4635, 315, DefaultOutputPrefix());
  t.Label("Label38", std::nullopt, 5580, 6180, 2010, 195, "ファイル合成時差チェック");
  t.Add("Command4", std::nullopt, LayoutKind::CommandButton, 120, 6420, 1995, 480, "データ変換開始").font =
      kStartButtonFont;
  t.Add("Command1", std::nullopt, LayoutKind::CommandButton, 2220, 6420, 1515, 495, "リフレッシュ");
  t.Add("Command5", std::nullopt, LayoutKind::CommandButton, 3840, 6420, 1815, 495, "終　　了").font = kExitButtonFont;
  t.Add("Text4", std::nullopt, LayoutKind::TextBox, 6180, 6480, 375, 315, "5");
  t.Label("Label39", 1, 6000, 6540, 195, 195, "±");
  t.Label("Label39", 0, 6660, 6540, 90, 195, "s");
  t.Label("StatusLine", std::nullopt, 120, kStatusLineTop, 12930 - 240, kStatusLineHeight, "").border = true;
}

void AddDirectoryPanel(TableBuilder& t, int s) {
  t.In({"Frame13", s});
  t.Label("Label5", s, 120, 240, 1815, 255, "ディレクトリー");
  t.Label("Label4", s, 2760, 240, 1575, 255, "ドライブ装置");
  t.Add("Dir1", s, LayoutKind::DirectoryList, 60, 480, 2595, 1665);
  t.Add("Drive1", s, LayoutKind::DriveList, 2760, 480, 2235, 315);
  t.Add("File1", s, LayoutKind::FileList, 2700, 840, 2370, 1260);
  t.Value("Label36", 3 * s + 2, 3540, 2100, 120, 255, TextAlignment::Right, AutoSize::KeepRightEdge);
  t.Label("Label34", 3 * s + 2, 3720, 2100, 510, 195, "データ");
  t.Label("Label34", 3 * s, 360, 2160, 780, 195, "測定期間");
  t.Value("Label36", 3 * s, 2235, 2340, 120, 255, TextAlignment::Right, AutoSize::KeepRightEdge);
  t.Label("Label34", 3 * s + 1, 2400, 2340, 195, 195, "～");
  t.Value("Label36", 3 * s + 1, 2640, 2340, 120, 255, TextAlignment::Left, AutoSize::KeepLeftEdge);
  // Last, so that it lies over the range and count while a catalogue is built.
  ControlLayout& progress = t.Label("Label41", s, 1500, 2160, 2700, 465, "データロード中");
  progress.font = kProgressFont;
  progress.fore_colour = kProgressFore;
  progress.back_colour = kProgressBack;
  progress.border = true;
  progress.visible = false;
}

void AddInformationPanel(TableBuilder& t, int s) {
  t.In({"Frame19", s});
  const bool m = s == 0;
  t.Label("Label120", m ? 1 : 0, 2640, 240, 915, 195, "全ｻﾝﾌﾟﾙ数");
  t.Label("Label6", s, 120, 300, 975, 195, "測定器形式");
  t.Value("Label28", s, 1380, 300, 1155, 285, TextAlignment::Centre).caption = "----";
  t.Value("LabASn", s, 3330, 480, 150, 255, TextAlignment::Right, AutoSize::KeepRightEdge);
  t.Label("Label17", m ? 2 : 0, 3540, 480, 180, 180, "回");
  t.Label("Label32", s, 120, 600, 975, 195, "測定年月日");
  t.Value("Label15", 4 * s, 1140, 600, 1395, 255, TextAlignment::Right);
  t.Label("Label33", s, 2640, 780, 1125, 195, "ｻﾝﾌﾟﾘﾝｸﾞ周期");
  t.Label("Label31", s, 120, 900, 1170, 195, "測定開始時間");
  t.Value("Label15", 4 * s + 1, 1380, 900, 1155, 255, TextAlignment::Centre);
  t.Value("Label21", s, 3360, 1020, 150, 255, TextAlignment::Right, AutoSize::KeepRightEdge);
  t.Label("Label35", s, 3540, 1020, 360, 225, "kHz");
  t.Value("Label15", 4 * s + 2, 1380, 1200, 1155, 255, TextAlignment::Centre);
  t.Label("Label29", s, 120, 1260, 1095, 195, "時間軸(/DIV)");
  t.Label("Label25", m ? 4 : 3, 2700, 1320, 630, 180, "ﾌﾟﾘﾄﾘｶﾞ");
  t.Value("Label15", 4 * s + 3, 1380, 1500, 1155, 255, TextAlignment::Centre);
  t.Label("Label30", s, 120, 1560, 990, 195, "記録長  DIV");
  t.Value("Label26", 2 * s, 2880, 1560, 630, 300, TextAlignment::Right);
  t.Label("Label25", m ? 5 : 2, 3555, 1560, 195, 195, "％");
  t.Label("Label27", m ? 9 : 0, 120, 1800, 1140, 195, "ﾃﾞｰﾀ数 (/DIV)");
  t.Label("Label25", m ? 7 : 0, 2700, 1860, 780, 195, "記録時間");
  t.Label("Label28", m ? 2 : 3, 300, 2040, 390, 195, "時間");
  t.Value("T_Div", s, 840, 2040, 510, 300, TextAlignment::Centre);
  t.Label("Label28", m ? 6 : 4, 1440, 2040, 390, 195, "電圧");
  t.Value("V_Div", s, 1920, 2040, 570, 300, TextAlignment::Centre);
  t.Value("Label26", 2 * s + 1, m ? 2610 : 2640, 2100, 960, 255, TextAlignment::Right);
  t.Label("Label25", m ? 6 : 1, 3600, 2100, 240, 195, "ms");
}

void AddChannelPanel(TableBuilder& t, int s) {
  t.In({"Frame18", s});
  const bool m = s == 0;
  // Master rows alternate left and right; slave rows run down the left column first.
  const int caption_left[2] = {60, m ? 1740 : 1800};
  const int range_left[2] = {660, m ? 2340 : 2400};
  const int check_left[2] = {1440, m ? 3120 : 3180};
  const int heading_left[2] = {m ? 1440 : 1380, m ? 3060 : 3120};
  for (int column = 0; column < 2; ++column) {
    t.Label("Label1", 2 * s + column, heading_left[column], 240, kInvertHeadingWidth, kInvertHeadingHeight, "反転")
        .font = kInvertHeadingFont;
  }
  for (int r = 0; r < kChannelRows; ++r) {
    const int line = m ? r / 2 : r % 8;
    const int column = m ? r % 2 : r / 8;
    const int top = 420 + 300 * line;
    const int index = kChannelRows * s + r;
    t.Label("Label12", index, caption_left[column], top, kChannelCaptionWidth, kChannelCaptionHeight,
            InitialChannelCaption(s, r))
        .font = kChannelCaptionFont;
    t.Value("Label14", index, range_left[column], top, 795, 255, TextAlignment::Centre);
    t.Add("Check2", index, LayoutKind::CheckBox, check_left[column], top, 195, 255);
  }
}

std::vector<ControlLayout> BuildTable() {
  std::vector<ControlLayout> rows;
  TableBuilder t(rows);
  AddWindowLevel(t);
  for (int s = 0; s < kSides; ++s) {
    AddDirectoryPanel(t, s);
    AddInformationPanel(t, s);
    AddChannelPanel(t, s);
  }
  return rows;
}

}  // namespace

std::string ControlLayout::display_name() const { return index ? name + "(" + std::to_string(*index) + ")" : name; }

const WindowLayout& Form01WindowLayout() {
  static const WindowLayout layout{"メモリーハイコーダ波形データの合成(2012/10/06)", 12930, kClientHeight,
                                   kDefaultFont};
  return layout;
}

const std::vector<ControlLayout>& Form01Layout() {
  static const std::vector<ControlLayout> table = BuildTable();
  return table;
}

const ControlLayout* FindLayout(std::string_view name, std::optional<int> index) {
  for (const ControlLayout& row : Form01Layout()) {
    if (row.name == name && row.index == index) return &row;
  }
  return nullptr;
}

int TwipsToPixels(int twips, double dpi) { return static_cast<int>(std::lround(twips * dpi / 1440.0)); }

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

}  // namespace memmerge::ui
