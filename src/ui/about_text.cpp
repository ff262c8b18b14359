#include "ui/about_text.h"

namespace memmerge::ui {
namespace {

// The wording is the recorder users' own, typing slips included ("測定測定",
// "補完", "元のの" elsewhere): they know the tool by these texts.
// clang-format off
constexpr std::string_view kLines[] = {
    "このソフトは、２台のHIOKIﾒﾓﾘｰﾊｲｺｰﾀﾞ8808-8835-8841で測定し、フラッシュメモリーやＭＯ等にセーブした波形データファイル("
    "バイナリ形式)を合成するソフトです。",
    "２台のﾒﾓﾘｰﾊｲｺｰﾀﾞは、外部トリガ機能の「トリガ・アウト」と「トリガ・イン」を接続し連動させます。",
    "このソフトを使用すると複数のメモリーハイコーダを１台で測定測定したように扱えます。",
    "機種の違いによるサンプリング速度やプリトリガ位置の違いも、スレーブ側データを直線補完することにより正しく合成します。",
    "(サンプリング速度はマスター側のデータに合います)",
    "記録長はマスター側ファイルに統一されます。",
    "このためサブ側のデータ長が長い場合は削除され、短い場合は｢0｣で埋めます。",
    "また、トリガ位置を合わせるため不足したデータも｢0｣となります。",
    "ロジックチャンネルのデータは、マスター側のみ保存されます。",
    "ファイルはディレクトリー単位に指定します。記録時間差が一定の範囲内のものを探し自動合成します。",
};
// clang-format on

constexpr char kCarriageReturn = '\r';

// The build names its read-me (src/ui/CMakeLists.txt): a user looks for the file that
// is there.
constexpr std::string_view kAboutContact = "お問い合わせ: memmerge の " MEMMERGE_README_NAME " をご覧ください";

}  // namespace

std::string AboutText() {
  std::string text;
  for (std::string_view line : kLines) {
    if (!text.empty()) text += kCarriageReturn;
    text += line;
  }
  text += kCarriageReturn;
  text += kCarriageReturn;
  text += kAboutCredit;
  text += kCarriageReturn;
  text += kCarriageReturn;
  text += kAboutContact;
  return text;
}

}  // namespace memmerge::ui
