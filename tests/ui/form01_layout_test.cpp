#include "ui/form01_layout.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "support/temp_dir.h"
#include "ui/form01.h"

namespace memmerge::ui {
namespace {

// The caption a control of the model shows at start; empty for the lists.
std::string StartCaption(const Control& control) {
  if (const auto* label = dynamic_cast<const Label*>(&control)) return label->caption();
  if (const auto* box = dynamic_cast<const TextBox*>(&control)) return box->text();
  if (const auto* check = dynamic_cast<const CheckBox*>(&control)) return check->caption();
  if (const auto* button = dynamic_cast<const CommandButton*>(&control)) return button->caption();
  if (const auto* frame = dynamic_cast<const Frame*>(&control)) return frame->caption();
  return {};
}

bool DrawsKind(LayoutKind layout, ControlKind model) {
  switch (model) {
    case ControlKind::Label:
      return layout == LayoutKind::Label || layout == LayoutKind::ValueLabel;
    case ControlKind::TextBox:
      return layout == LayoutKind::TextBox;
    case ControlKind::CheckBox:
      return layout == LayoutKind::CheckBox;
    case ControlKind::CommandButton:
      return layout == LayoutKind::CommandButton;
    case ControlKind::Frame:
      return layout == LayoutKind::Frame;
    case ControlKind::DriveList:
      return layout == LayoutKind::DriveList;
    case ControlKind::DirectoryList:
      return layout == LayoutKind::DirectoryList;
    case ControlKind::FileList:
      return layout == LayoutKind::FileList;
  }
  return false;
}

TEST(Form01Layout, EveryControlOfTheModelIsDrawnWithItsStartCaption) {
  memmerge::testing::TempDir dir;
  Form01 form(dir.path());
  for (const Control* control : form.controls()) {
    SCOPED_TRACE(control->display_name());
    const ControlLayout* row = FindLayout(control->name(), control->index());
    ASSERT_NE(row, nullptr);
    EXPECT_TRUE(DrawsKind(row->kind, control->kind()));
    EXPECT_EQ(row->caption, StartCaption(*control));
    if (const auto* label = dynamic_cast<const Label*>(control)) {
      EXPECT_EQ(row->visible, label->visible());
    }
  }
  EXPECT_EQ(Form01WindowLayout().caption, form.caption());
}

TEST(Form01Layout, RowsAreUniqueAndLieInsideTheirContainers) {
  const WindowLayout& window = Form01WindowLayout();
  std::map<std::string, const ControlLayout*> seen;
  for (const ControlLayout& row : Form01Layout()) {
    SCOPED_TRACE(row.display_name());
    EXPECT_TRUE(seen.emplace(row.display_name(), &row).second);
    int width = window.client_width;
    int height = window.client_height;
    if (!row.container.empty()) {
      const ControlLayout* container = FindLayout(row.container, row.container_index);
      ASSERT_NE(container, nullptr);
      EXPECT_EQ(container->kind, LayoutKind::Frame);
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
  // The model's 151 controls and 48 static captions.
  EXPECT_EQ(seen.size(), 199u);
}

TEST(Form01Layout, ControlsStandWhereTheWindowPutsThem) {
  struct Row {
    const char* name;
    std::optional<int> index;
    const char* container;
    std::optional<int> container_index;
    int left, top, width, height;
    const char* caption;
  };
  const Row rows[] = {
      {"Frame18", 0, "", {}, 9240, 60, 3495, 2835, "入力レンジ(/DIV)"},
      {"Frame18", 1, "", {}, 9240, 3000, 3555, 2955, "入力レンジ(/DIV)"},
      {"Frame13", 1, "", {}, 60, 3000, 5115, 2655, "入力データフォルダ(スレーブ)"},
      {"InFileName", 1, "", {}, 7020, 3120, 1380, 255, ""},
      {"Command5", {}, "", {}, 3840, 6420, 1815, 495, "終　　了"},
      {"Label39", 1, "", {}, 6000, 6540, 195, 195, "±"},
      {"Label41", 1, "Frame13", 1, 1500, 2160, 2700, 465, "データロード中"},
      {"Label36", 5, "Frame13", 1, 3540, 2100, 120, 255, ""},
      {"Label120", 0, "Frame19", 1, 2640, 240, 915, 195, "全ｻﾝﾌﾟﾙ数"},
      {"Label30", 0, "Frame19", 0, 120, 1560, 990, 195, "記録長  DIV"},
      {"Label28", 6, "Frame19", 0, 1440, 2040, 390, 195, "電圧"},
      {"Label28", 4, "Frame19", 1, 1440, 2040, 390, 195, "電圧"},
      {"Label26", 1, "Frame19", 0, 2610, 2100, 960, 255, ""},
      {"Label26", 3, "Frame19", 1, 2640, 2100, 960, 255, ""},
      {"Label25", 0, "Frame19", 1, 2700, 1860, 780, 195, "記録時間"},
      {"Label1", 1, "Frame18", 0, 3060, 240, 375, 195, "反転"},
      {"Label1", 2, "Frame18", 1, 1380, 240, 375, 195, "反転"},
      // Master rows 0, 1, 2: top line left, top line right, second line left.
      {"Label12", 0, "Frame18", 0, 60, 420, 585, 285, "ch1"},
      {"Label14", 1, "Frame18", 0, 2340, 420, 795, 255, ""},
      {"Check2", 2, "Frame18", 0, 1440, 720, 195, 255, ""},
      // Slave rows 0, 1, 2 run down the left column; row 8 heads the right one.
      {"Label12", 16, "Frame18", 1, 60, 420, 585, 285, "ch1"},
      {"Label12", 17, "Frame18", 1, 60, 720, 585, 285, "ch3"},
      {"Check2", 18, "Frame18", 1, 1440, 1020, 195, 255, ""},
      {"Label14", 24, "Frame18", 1, 2400, 420, 795, 255, ""},
      {"Check2", 31, "Frame18", 1, 3180, 2520, 195, 255, ""},
  };
  for (const Row& expected : rows) {
    const ControlLayout* row = FindLayout(expected.name, expected.index);
    ASSERT_NE(row, nullptr) << expected.name;
    SCOPED_TRACE(row->display_name());
    EXPECT_EQ(row->container, expected.container);
    EXPECT_EQ(row->container_index, expected.container_index);
    EXPECT_EQ(row->left, expected.left);
    EXPECT_EQ(row->top, expected.top);
    EXPECT_EQ(row->width, expected.width);
    EXPECT_EQ(row->height, expected.height);
    EXPECT_EQ(row->caption, expected.caption);
  }
  EXPECT_EQ(FindLayout("Label28", 5), nullptr);
}

TEST(Form01Layout, FontsAndColours) {
  const FontSpec gothic{"ＭＳ Ｐゴシック", 9.75};
  const FontSpec bold_gothic{"ＭＳ Ｐゴシック", 9.75, true};
  struct Row {
    const char* name;
    std::optional<int> index;
    FontSpec font;
    std::optional<Rgb> fore, back;
    bool border;
  };
  const Row rows[] = {
      {"Label15", 5, bold_gothic, {}, kValueLabelBack, true},
      {"Label14", 31, bold_gothic, {}, Rgb{0, 255, 255}, true},
      {"InFileName", 0, gothic, {}, Rgb{128, 255, 255}, true},
      {"Label41", 0, {"ＭＳ Ｐゴシック", 20.25, true, true}, Rgb{255, 0, 0}, Rgb{0, 192, 192}, true},
      {"Frame13", 1, {"System", 13.5, true}, {}, {}, false},
      {"Frame18", 0, {"ＭＳ ゴシック", 11.25}, {}, {}, false},
      {"Frame19", 0, gothic, {}, {}, false},
      {"Command4", {}, {"ＭＳ ゴシック", 12}, {}, {}, false},
      {"Command1", {}, gothic, {}, {}, false},
      {"Command5", {}, {"System", 13.5, true}, {}, {}, false},
      {"Label12", 20, {"ＭＳ ゴシック", 14.25}, {}, {}, false},
      {"Label1", 3, {"ＭＳ Ｐゴシック", 8.25}, {}, {}, false},
      {"Label6", 0, gothic, {}, {}, false},
  };
  for (const Row& expected : rows) {
    const ControlLayout* row = FindLayout(expected.name, expected.index);
    ASSERT_NE(row, nullptr) << expected.name;
    SCOPED_TRACE(row->display_name());
    EXPECT_EQ(row->font, expected.font);
    EXPECT_EQ(row->fore_colour, expected.fore);
    EXPECT_EQ(row->back_colour, expected.back);
    EXPECT_EQ(row->border, expected.border);
  }
  EXPECT_FALSE(FindLayout("Label41", 1)->visible);
  EXPECT_EQ(Form01WindowLayout().font, gothic);
}

TEST(Form01Layout, TheStatusLineLiesBelowTheButtonsInTheGrownClientArea) {
  const ControlLayout& status = *FindLayout("StatusLine");
  for (const char* button : {"Command4", "Command1", "Command5"}) {
    const ControlLayout& row = *FindLayout(button);
    EXPECT_GE(status.top, row.top + row.height) << button;
  }
  EXPECT_EQ(Form01WindowLayout().client_width, 12930);
  EXPECT_GT(Form01WindowLayout().client_height, 6990);
  EXPECT_LE(status.top + status.height, Form01WindowLayout().client_height);
}

TEST(Form01Layout, TwipsBecomePixelsAtTheScreensDpi) {
  struct Row {
    int twips;
    double dpi;
    int pixels;
  };
  const Row rows[] = {
      {15, 96, 1}, {12930, 96, 862}, {195, 96, 13}, {-2, 96, 0}, {12930, 144, 1293}, {195, 120, 16}, {90, 192, 12},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.twips) + " twips at " + std::to_string(row.dpi));
    EXPECT_EQ(TwipsToPixels(row.twips, row.dpi), row.pixels);
  }
}

TEST(Form01Layout, LabelsWhoseWidthFollowsTheTextKeepOneEdge) {
  // Label36(2): right-aligned at (3540, 2100, 120, 255) = (236, 140, 8, 17) pixels.
  const ControlLayout& count = *FindLayout("Label36", 2);
  // Label36(1): left-aligned at (2640, 2340, 120, 255) = (176, 156, 8, 17) pixels.
  const ControlLayout& latest = *FindLayout("Label36", 1);
  const ControlLayout& range = *FindLayout("Label14", 0);
  struct Row {
    const char* name;
    const ControlLayout& layout;
    int text_width;
    PixelRect rect;
  };
  const Row rows[] = {
      {"empty keeps the table's size", count, 0, {236, 140, 8, 17}},
      {"grows to the left", count, 30, {206, 140, 38, 17}},
      {"grows to the right", latest, 120, {176, 156, 128, 17}},
      {"a fixed label keeps its size", range, 300, PixelRectOf(range, 96)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(SizedRect(row.layout, row.text_width, 96), row.rect);
  }
}

}  // namespace
}  // namespace memmerge::ui
