#include "ui/form01_layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "ui/panel_fields.h"

namespace memmerge::ui {
namespace {

using enum ControlName;

// A rectangle by its edges, in twips or in pixels.
struct Edges {
  int left, top, right, bottom;
  bool Overlaps(const Edges& other) const {
    return left < other.right && other.left < right && top < other.bottom && other.top < bottom;
  }
};

Edges EdgesOf(const PixelRect& rect) { return {rect.left, rect.top, rect.left + rect.width, rect.top + rect.height}; }

// Where a row stands on the window's client area: frames hold no margin of their own,
// so a child's place is its frame's place plus its own.
Edges OnWindow(const ControlLayout& row) {
  int left = row.left;
  int top = row.top;
  for (const ControlLayout* container = row.container ? FindLayout(*row.container) : nullptr; container;
       container = container->container ? FindLayout(*container->container) : nullptr) {
    left += container->left;
    top += container->top;
  }
  return {left, top, left + row.width, top + row.height};
}

bool TakesInput(ControlKind kind) { return kind != ControlKind::Label && kind != ControlKind::Frame; }

TEST(Form01Layout, EveryControlLiesInsideItsContainerAfterIt) {
  const WindowLayout& window = Form01WindowLayout();
  std::set<std::string> seen;
  for (const ControlLayout& row : Form01Layout()) {
    SCOPED_TRACE(row.display_name());
    EXPECT_TRUE(seen.insert(row.display_name()).second) << "a control stands once";
    EXPECT_EQ(IsArray(row.id.name), row.id.index.has_value());
    int width = window.client_width;
    int height = window.client_height;
    if (row.container) {
      const ControlLayout* container = FindLayout(*row.container);
      ASSERT_NE(container, nullptr);
      EXPECT_EQ(container->kind(), ControlKind::Frame);
      EXPECT_TRUE(seen.count(container->display_name())) << "a container comes before what it holds";
      width = container->width;
      height = container->height;
    }
    EXPECT_GT(row.width, 0);
    EXPECT_GT(row.height, 0);
    EXPECT_GE(row.left, 0);
    EXPECT_GE(row.top, 0);
    EXPECT_LE(row.left + row.width, width);
    EXPECT_LE(row.top + row.height, height);
  }
}

TEST(Form01Layout, NoTwoControlsThatTakeInputOverlap) {
  std::vector<const ControlLayout*> inputs;
  for (const ControlLayout& row : Form01Layout()) {
    if (TakesInput(row.kind())) inputs.push_back(&row);
  }
  ASSERT_EQ(inputs.size(), 48u);  // 2 text boxes, 34 check boxes, 3 buttons, 6 lists, 3 combo boxes
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    for (std::size_t j = i + 1; j < inputs.size(); ++j) {
      EXPECT_FALSE(OnWindow(*inputs[i]).Overlaps(OnWindow(*inputs[j])))
          << inputs[i]->display_name() << " and " << inputs[j]->display_name();
    }
  }
}

// Two controls of one frame (or of the window) that overlap draw one over the other's
// text, and rounding twips to pixels can make an overlap that the twips do not have:
// every pair apart at 96 and at 144 dpi. The progress of a catalogue build, hidden but
// while it covers the summary, is the one control meant to lie over others.
TEST(Form01Layout, NoTwoShownControlsOfAContainerOverlapAtEitherScale) {
  for (const double dpi : {96.0, 144.0}) {
    SCOPED_TRACE(std::to_string(dpi) + " dpi");
    const auto rows = Form01Layout();
    for (std::size_t i = 0; i < rows.size(); ++i) {
      for (std::size_t j = i + 1; j < rows.size(); ++j) {
        const ControlLayout& a = rows[i];
        const ControlLayout& b = rows[j];
        if (a.container != b.container || !a.visible || !b.visible) continue;
        EXPECT_FALSE(EdgesOf(PixelRectOf(a, dpi)).Overlaps(EdgesOf(PixelRectOf(b, dpi))))
            << a.display_name() << " and " << b.display_name();
      }
    }
  }
}

// The order of the channel rows is checked here alone: the Qt view places each control
// where the table does (WindowLayout.EveryControlStandsInItsPlaceWithItsCaptionFontAndColours).
TEST(Form01Layout, ChannelPanelsListTheMasterAcrossAndTheSlaveDown) {
  for (int s = 0; s < kSides; ++s) {
    SCOPED_TRACE(s == 0 ? "master" : "slave");
    std::vector<std::pair<std::pair<int, int>, int>> rows;  // (top, left) of the row's box, row
    for (int r = 0; r < kChannelRows; ++r) {
      const int index = kChannelRows * s + r;
      const ControlLayout& caption = *FindLayout({Label12, index});
      const ControlLayout& range = *FindLayout({Label14, index});
      const ControlLayout& check = *FindLayout({Check2, index});
      for (const ControlLayout* row : {&caption, &range, &check}) {
        EXPECT_EQ(row->container, (ControlId{Frame18, s})) << row->display_name();
      }
      // Caption, range and invert box of a row stand on one line in that order.
      EXPECT_EQ(caption.top, check.top);
      EXPECT_EQ(range.top, check.top);
      EXPECT_LT(caption.left, range.left);
      EXPECT_LT(range.left, check.left);
      rows.push_back({{check.top, check.left}, r});
    }
    std::sort(rows.begin(), rows.end());
    std::vector<int> reading_order;
    for (const auto& row : rows) reading_order.push_back(row.second);
    const std::vector<int> master = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    const std::vector<int> slave = {0, 8, 1, 9, 2, 10, 3, 11, 4, 12, 5, 13, 6, 14, 7, 15};
    EXPECT_EQ(reading_order, s == 0 ? master : slave);
    // Read across each line, both panels show ch1, ch2, ... ch16 at start.
    for (int k = 0; k < kChannelRows; ++k) {
      const int r = reading_order[static_cast<std::size_t>(k)];
      EXPECT_EQ(FindLayout({Label12, kChannelRows * s + r})->caption, "ch" + std::to_string(k + 1));
    }
    // The invert headings stand above the check-box columns.
    for (int column = 0; column < 2; ++column) {
      const ControlLayout& heading = *FindLayout({Label1, 2 * s + column});
      const ControlLayout& first = *FindLayout({Check2, kChannelRows * s + (s == 0 ? column : 8 * column)});
      EXPECT_LT(heading.top, first.top);
      EXPECT_LT(std::abs(heading.left - first.left), 100);
    }
  }
}

TEST(Form01Layout, ControlsStandWhereTheWindowPutsThem) {
  struct Row {
    ControlId id;
    std::optional<ControlId> container;
    int left, top, width, height;
    const char* caption;
  };
  const Row rows[] = {
      {{Frame18, 0}, {}, 9240, 60, 3495, 2925, "入力レンジ(/DIV)"},
      {{Frame18, 1}, {}, 9240, 3000, 3555, 2955, "入力レンジ(/DIV)"},
      {{Frame13, 1}, {}, 60, 3000, 5115, 2655, "入力データフォルダ(スレーブ)"},
      {{InFileName, 1}, {}, 7020, 3120, 1380, 255, ""},
      {{Command5}, {}, 3840, 6420, 1815, 495, "終　　了"},
      {{Label39, 1}, {}, 6000, 6540, 180, 195, "±"},
      {{Text1}, {}, 300, 6000, 4635, 315, ""},  // the platform's temporary directory
      {{Label41, 1}, ControlId{Frame13, 1}, 1500, 2160, 2700, 465, "データロード中"},
      {{Label36, 5}, ControlId{Frame13, 1}, 3540, 2100, 120, 240, ""},
      {{Label34, 3}, ControlId{Frame13, 1}, 360, 2130, 780, 195, "測定期間"},
      {{Dir1, 0}, ControlId{Frame13, 0}, 60, 480, 2595, 1620, ""},
      {{Label15, 4}, ControlId{Frame19, 1}, 1110, 600, 1425, 255, ""},
      {{Label120, 0}, ControlId{Frame19, 1}, 2640, 240, 915, 195, "全ｻﾝﾌﾟﾙ数"},
      {{Label30, 0}, ControlId{Frame19, 0}, 120, 1560, 990, 195, "記録長  DIV"},
      {{Label28, 6}, ControlId{Frame19, 0}, 1440, 2040, 390, 195, "電圧"},
      {{Label28, 4}, ControlId{Frame19, 1}, 1440, 2040, 390, 195, "電圧"},
      {{Label28, 1}, ControlId{Frame19, 1}, 1380, 300, 1155, 285, "----"},
      {{Label26, 1}, ControlId{Frame19, 0}, 2610, 2100, 960, 255, ""},
      {{Label26, 3}, ControlId{Frame19, 1}, 2640, 2100, 960, 255, ""},
      {{Label25, 0}, ControlId{Frame19, 1}, 2700, 1860, 780, 195, "記録時間"},
      {{Label1, 1}, ControlId{Frame18, 0}, 3060, 300, 375, 195, "反転"},
      {{Label1, 2}, ControlId{Frame18, 1}, 1380, 300, 375, 195, "反転"},
      {{Label12, 0}, ControlId{Frame18, 0}, 60, 495, 585, 285, "ch1"},
      {{Label14, 1}, ControlId{Frame18, 0}, 2340, 495, 780, 255, ""},
      {{Check2, 2}, ControlId{Frame18, 0}, 1440, 795, 195, 255, ""},
      {{Label12, 17}, ControlId{Frame18, 1}, 60, 795, 585, 285, "ch3"},
      {{Label14, 24}, ControlId{Frame18, 1}, 2400, 495, 780, 255, ""},
      {{Check2, 31}, ControlId{Frame18, 1}, 3180, 2595, 195, 255, ""},
  };
  for (const Row& expected : rows) {
    SCOPED_TRACE(DisplayName(expected.id));
    const ControlLayout* row = FindLayout(expected.id);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->container, expected.container);
    EXPECT_EQ(row->left, expected.left);
    EXPECT_EQ(row->top, expected.top);
    EXPECT_EQ(row->width, expected.width);
    EXPECT_EQ(row->height, expected.height);
    EXPECT_EQ(row->caption, expected.caption);
  }
  EXPECT_EQ(FindLayout({Label28, 5}), nullptr);
  EXPECT_EQ(FindLayout({Label15}), nullptr);
}

TEST(Form01Layout, TheWindowShowsTheseTextsAndNoOthers) {
  // Every text of the window at start, each once; the channel captions are checked with
  // the row order. A text that changes by one byte (a full-width space, a half-width
  // kana) fails here.
  const std::set<std::string> expected = {
      "入力データフォルダ(マスター)",
      "入力データフォルダ(スレーブ)",
      "ディレクトリー",
      "ドライブ装置",
      "データ",
      "測定期間",
      "～",
      "データロード中",
      "読み込み中データ",
      "入力ファイル情報",
      "全ｻﾝﾌﾟﾙ数",
      "測定器形式",
      "----",
      "回",
      "測定年月日",
      "ｻﾝﾌﾟﾘﾝｸﾞ周期",
      "測定開始時間",
      "kHz",
      "時間軸(/DIV)",
      "ﾌﾟﾘﾄﾘｶﾞ",
      "記録長  DIV",
      "％",
      "ﾃﾞｰﾀ数 (/DIV)",
      "記録時間",
      "時間",
      "電圧",
      "ms",
      "入力レンジ(/DIV)",
      "反転",
      "出力ファイル",
      "合成後、元ののファイルを削除",
      "ファイル合成時差チェック",
      "データ変換開始",
      "リフレッシュ",
      "終　　了",
      "5",
      "±",
      "s",
      "基準信号で位置合わせ",
      "マスター",
      "スレーブ",
      "ch1",
      "補間",
      "直線",
  };
  std::set<std::string> shown;
  for (const ControlLayout& row : Form01Layout()) {
    if (!row.caption.empty() && row.id.name != Label12) shown.emplace(row.caption);
  }
  EXPECT_EQ(shown, expected);
  EXPECT_EQ(Form01WindowLayout().caption, "メモリーハイコーダ波形データの合成(2012/10/06)");
}

TEST(Form01Layout, FontsAndColours) {
  const FontSpec gothic{"ＭＳ Ｐゴシック", 9.75};
  const FontSpec bold_gothic{"ＭＳ Ｐゴシック", 9.75, true};
  struct Row {
    ControlId id;
    FontSpec font;
    std::optional<Rgb> fore, back;
    bool border;
  };
  const Row rows[] = {
      {{Label15, 5}, bold_gothic, {}, kValueLabelBack, true},
      {{Label14, 31}, bold_gothic, {}, Rgb{0, 255, 255}, true},
      {{InFileName, 0}, gothic, {}, Rgb{128, 255, 255}, true},
      {{Label41, 0}, {"ＭＳ Ｐゴシック", 20.25, true, true}, Rgb{255, 0, 0}, Rgb{0, 192, 192}, true},
      {{Frame13, 1}, {"System", 13.5, true}, {}, {}, false},
      {{Frame18, 0}, {"ＭＳ ゴシック", 11.25}, {}, {}, false},
      {{Frame19, 0}, gothic, {}, {}, false},
      {{Command4}, {"ＭＳ ゴシック", 12}, {}, {}, false},
      {{Command1}, gothic, {}, {}, false},
      {{Command5}, {"System", 13.5, true}, {}, {}, false},
      {{Label12, 20}, {"ＭＳ ゴシック", 14.25}, {}, {}, false},
      {{Label1, 3}, {"ＭＳ Ｐゴシック", 8.25}, {}, {}, false},
      {{Label6, 0}, gothic, {}, {}, false},
  };
  for (const Row& expected : rows) {
    SCOPED_TRACE(DisplayName(expected.id));
    const ControlLayout* row = FindLayout(expected.id);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->font, expected.font);
    EXPECT_EQ(row->fore_colour, expected.fore);
    EXPECT_EQ(row->back_colour, expected.back);
    EXPECT_EQ(row->border, expected.border);
  }
  EXPECT_FALSE(FindLayout({Label41, 1})->visible);
  EXPECT_EQ(Form01WindowLayout().font, gothic);
}

TEST(Form01Layout, TheStatusLineLiesBelowTheButtonsInTheGrownClientArea) {
  const ControlLayout& status = *FindLayout({StatusLine});
  for (const ControlName button : {Command4, Command1, Command5}) {
    const ControlLayout& row = *FindLayout({button});
    EXPECT_GE(status.top, row.top + row.height) << row.display_name();
  }
  EXPECT_EQ(Form01WindowLayout().client_width, 12930);
  EXPECT_GT(Form01WindowLayout().client_height, 6990);
  EXPECT_LE(status.top + status.height, Form01WindowLayout().client_height);
}

// The alignment row stands in a band of its own between the buttons and the status
// line, its combo boxes offering the channels by label and the two interpolations.
TEST(Form01Layout, TheAlignmentRowLiesBetweenTheButtonsAndTheStatusLine) {
  const ControlLayout& status = *FindLayout({StatusLine});
  const ControlId row_ids[] = {{Check3}, {Label42, 0}, {Combo1, 0}, {Label42, 1}, {Combo1, 1}, {Label42, 2}, {Combo2}};
  int right = 0;
  for (const ControlId id : row_ids) {
    SCOPED_TRACE(DisplayName(id));
    const ControlLayout* row = FindLayout(id);
    ASSERT_NE(row, nullptr);
    EXPECT_FALSE(row->container);
    for (const ControlName button : {Command4, Command1, Command5, Text4}) {
      const ControlLayout& above = *FindLayout({button});
      EXPECT_GE(row->top, above.top + above.height) << above.display_name();
    }
    EXPECT_LE(row->top + row->height, status.top);
    EXPECT_GE(row->left, right);  // left to right, in the order of reading
    right = row->left + row->width;
  }
  EXPECT_LE(right, Form01WindowLayout().client_width);
  const ControlLayout& channel = *FindLayout({Combo1, 1});
  ASSERT_EQ(channel.entries.size(), 16u);
  EXPECT_EQ(channel.entries.front(), "ch1");
  EXPECT_EQ(channel.entries.back(), "ch16");
  EXPECT_EQ(std::vector<std::string_view>(FindLayout({Combo2})->entries.begin(), FindLayout({Combo2})->entries.end()),
            (std::vector<std::string_view>{"直線", "帯域制限"}));
}

TEST(Form01Layout, TwipsAndPointsBecomePixelsAtTheScreensDpi) {
  struct Row {
    int twips;
    double dpi;
    int pixels;
  };
  const Row rows[] = {
      {15, 96, 1},    {12930, 96, 862}, {195, 96, 13},  {-2, 96, 0},   {12930, 144, 1293},
      {195, 144, 20}, {-2, 144, 0},     {195, 120, 16}, {90, 192, 12},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.twips) + " twips at " + std::to_string(row.dpi));
    EXPECT_EQ(TwipsToPixels(row.twips, row.dpi), row.pixels);
  }

  // A whole row scales with the screen: Label36(1) at (2640, 2340, 120, 255).
  const ControlLayout& latest = *FindLayout({Label36, 1});
  EXPECT_EQ(PixelRectOf(latest, 96), (PixelRect{176, 156, 8, 17}));
  EXPECT_EQ(PixelRectOf(latest, 144), (PixelRect{264, 234, 12, 26}));

  struct FontRow {
    FontSpec font;
    double dpi;
    int pixels;
  };
  const FontRow fonts[] = {
      {{"ＭＳ Ｐゴシック", 9.75}, 96, 13}, {{"ＭＳ Ｐゴシック", 9.75}, 144, 20}, {{"System", 13.5}, 96, 18},
      {{"System", 13.5}, 144, 27},         {{"ＭＳ Ｐゴシック", 8.25}, 96, 11},
  };
  for (const FontRow& row : fonts) {
    SCOPED_TRACE(std::to_string(row.font.points) + " pt at " + std::to_string(row.dpi));
    EXPECT_EQ(FontPixelHeight(row.font, row.dpi), row.pixels);
  }
}

TEST(Form01Layout, LabelsWhoseWidthFollowsTheTextKeepOneEdge) {
  // Label36(2): right-aligned at (3540, 2100, 120, 240) = (236, 140, 8, 16) pixels.
  const ControlLayout& count = *FindLayout({Label36, 2});
  // Label36(1): left-aligned at (2640, 2340, 120, 255) = (176, 156, 8, 17) pixels.
  const ControlLayout& latest = *FindLayout({Label36, 1});
  const ControlLayout& range = *FindLayout({Label14, 0});
  struct Row {
    const char* name;
    const ControlLayout& layout;
    int text_width;
    double dpi;
    PixelRect rect;
  };
  const Row rows[] = {
      {"empty keeps the table's size", count, 0, 96, {236, 140, 8, 16}},
      {"grows to the left", count, 30, 96, {206, 140, 38, 16}},
      {"grows to the left at 144 dpi", count, 30, 144, {328, 210, 38, 24}},
      {"grows to the right", latest, 120, 96, {176, 156, 128, 17}},
      {"a fixed label keeps its size", range, 300, 96, PixelRectOf(range, 96)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(SizedRect(row.layout, row.text_width, row.dpi), row.rect);
  }
}

TEST(Form01Layout, OnlyTheDirectoryFramesNameACaptionFontTallerThanTheirBand) {
  // Each panel's first controls stand 240 twips below the frame's top: the band its
  // caption has; the channel panels' 300, as their caption reaches over the first
  // column's invert heading. The "System" captions of the directory panels are taller
  // at their size.
  struct Row {
    ControlId frame;
    int band;
    bool exceeds;
  };
  const Row rows[] = {
      {{Frame13, 0}, 240, true},  {{Frame13, 1}, 240, true},  {{Frame19, 0}, 240, false},
      {{Frame19, 1}, 240, false}, {{Frame18, 0}, 300, false}, {{Frame18, 1}, 300, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(DisplayName(row.frame));
    const ControlLayout& frame = *FindLayout(row.frame);
    EXPECT_EQ(CaptionBand(frame), row.band);
    EXPECT_EQ(CaptionFontExceedsBand(frame), row.exceeds);
  }
}

// Each field of the information panel is shown by a value label of each side, inside
// that side's information frame, and nothing shows two fields.
TEST(Form01Layout, EveryPanelFieldHasItsValueLabelOnBothSides) {
  std::set<std::string> shown;
  for (const PanelFieldRow& field : kPanelFields) {
    for (int s = 0; s < 2; ++s) {
      const ControlId id{field.control, field.Index(s)};
      SCOPED_TRACE(DisplayName(id));
      const ControlLayout* row = FindLayout(id);
      ASSERT_NE(row, nullptr);
      EXPECT_EQ(row->kind(), ControlKind::Label);
      EXPECT_TRUE(row->border) << "a value label";
      EXPECT_EQ(row->container, (ControlId{Frame19, s}));
      EXPECT_TRUE(shown.insert(DisplayName(id)).second);
    }
  }
}

}  // namespace
}  // namespace memmerge::ui
