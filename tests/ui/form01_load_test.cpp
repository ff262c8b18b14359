/*
 * Tests Form_Load: the window is placed at (-2, -2), then shown, and then the About message opens
 * through the message-box handler. The expected About text is built with the
 * MEMMERGE_README_BESIDE macro, so the read-me it names must be the file that ships beside the
 * programs. While the message is open the window's handlers do nothing. With no handler set, the
 * window is still placed and shown.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "form_test_support.h"
#include "support/temp_dir.h"
#include "ui/about_text.h"
#include "ui/form01.h"

namespace memmerge::ui::testing {
namespace {

// The About message as the user reads it, every line break a lone carriage return.
const std::string kExpectedAbout =
    "このソフトは、２台のHIOKIﾒﾓﾘｰﾊｲｺｰﾀﾞ8808-8835-"
    "8841で測定し、フラッシュメモリーやＭＯ等にセーブした波形データファイル("
    "バイナリ形式)を合成するソフトです。\r"
    "２台のﾒﾓﾘｰﾊｲｺｰﾀﾞは、外部トリガ機能の「トリガ・アウト」と「トリガ・イン」を接続し連動させます。\r"
    "このソフトを使用すると複数のメモリーハイコーダを１台で測定測定したように扱えます。\r"
    "機種の違いによるサンプリング速度やプリトリガ位置の違いも、スレーブ側データを直線補完することにより正しく合成します"
    "。\r"
    "(サンプリング速度はマスター側のデータに合います)\r"
    "記録長はマスター側ファイルに統一されます。\r"
    "このためサブ側のデータ長が長い場合は削除され、短い場合は｢0｣で埋めます。\r"
    "また、トリガ位置を合わせるため不足したデータも｢0｣となります。\r"
    "ロジックチャンネルのデータは、マスター側のみ保存されます。\r"
    "ファイルはディレクトリー単位に指定します。記録時間差が一定の範囲内のものを探し自動合成します。\r"
    "\r"
    "memmerge\r"
    "\r"
    "お問い合わせ: memmerge の " MEMMERGE_README_BESIDE " をご覧ください";

// The read-me the About message names is the one the user has: the file it is made from
// exists (the repository's README.md, or the Windows zip's README.txt, which
// scripts/package-windows makes from packaging/windows/README.txt).
TEST(Form01Load, TheAboutMessageNamesTheReadMeBesideThePrograms) {
  // MEMMERGE_README_SOURCE must name an existing regular file whose file name equals
  // MEMMERGE_README_BESIDE.
  EXPECT_TRUE(std::filesystem::is_regular_file(MEMMERGE_README_SOURCE)) << MEMMERGE_README_SOURCE;
  EXPECT_EQ(std::filesystem::path(MEMMERGE_README_SOURCE).filename(), MEMMERGE_README_BESIDE);
  EXPECT_TRUE(AboutText().ends_with(std::string(" ") + MEMMERGE_README_BESIDE + " をご覧ください"));
}

TEST(Form01Load, PlacesAndShowsTheWindowThenShowsTheAboutMessage) {
  memmerge::testing::TempDir dir;
  Form01 form(dir.path());
  EXPECT_FALSE(form.visible());

  std::vector<std::string> steps;
  // Each change of the window is recorded with its position and visibility. std::to_string of the
  // float -2 gives "-2.000000".
  form.Observe([&] {
    steps.push_back("window at " + std::to_string(form.left()) + "," + std::to_string(form.top()) +
                    (form.visible() ? " shown" : " hidden"));
  });
  std::string text, title;
  form.SetMessageBoxHandler([&](const std::string& t, const std::string& ti) {
    steps.push_back(std::string("message") + (form.visible() ? " over the shown window" : ""));
    text = t;
    title = ti;
  });
  form.Form_Load();

  const std::vector<std::string> expected = {
      "window at -2.000000,-2.000000 hidden",
      "window at -2.000000,-2.000000 shown",
      "message over the shown window",
  };
  EXPECT_EQ(steps, expected);
  EXPECT_EQ(text, kExpectedAbout);
  EXPECT_EQ(text, AboutText());
  EXPECT_EQ(title, "ソフトウェアについて");
  // Lines are broken only by lone carriage returns, so the text holds no '\n'.
  EXPECT_EQ(text.find('\n'), std::string::npos);
}

// Each click made while the message is open must have no effect. A refresh would fill the
// catalogue, the File1 click would fill the panel, and Command5 would request the end.
TEST(Form01Load, NoHandlerOfTheWindowRunsWhileTheMessageIsOpen) {
  memmerge::testing::TempDir dir;
  Write(dir / "A.MEM", Recording("10:00:00"));
  Write(dir / "B.MEM", Recording("10:00:01"));
  Form01 form(dir.path());
  form.SetMessageBoxHandler([&](const std::string&, const std::string&) {
    EXPECT_TRUE(form.modal_message_open());
    form.Command1().Click();
    form.File1(0).Click("A.MEM");
    form.Command5().Click();
  });
  form.Form_Load();

  EXPECT_FALSE(form.modal_message_open());
  // A LastIndex of -1 means an empty catalogue. After the refresh, 1 is the index of the second
  // file: A.MEM and B.MEM sit at 0 and 1.
  EXPECT_EQ(form.catalogue(0).LastIndex, -1);
  EXPECT_EQ(form.Label28(0).caption(), "----");
  EXPECT_FALSE(form.end_requested());

  // Once the message is closed the window answers again.
  form.Command1().Click();
  EXPECT_EQ(form.catalogue(0).LastIndex, 1);
}

// With no message-box handler set, the About message is simply skipped.
TEST(Form01Load, WithoutAMessageBoxTheWindowIsStillPlacedAndShown) {
  memmerge::testing::TempDir dir;
  Form01 form(dir.path());
  form.Form_Load();
  EXPECT_TRUE(form.visible());
  EXPECT_EQ(form.left(), -2.0F);
  EXPECT_EQ(form.top(), -2.0F);
}

}  // namespace
}  // namespace memmerge::ui::testing
