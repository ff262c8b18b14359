#include "ui/qt/font_fallback.h"

#include <QFontDatabase>
#include <QStringList>

namespace memmerge::ui::qt {
namespace {

// Japanese Gothic fonts in the order they are preferred, fixed pitch for the fixed
// "ＭＳ ゴシック" and proportional for the rest ("ＭＳ Ｐゴシック", "System").
const QStringList kFixedGothic = {"Noto Sans Mono CJK JP", "IPAGothic", "Noto Sans CJK JP", "IPAPGothic"};
const QStringList kProportionalGothic = {"Noto Sans CJK JP", "IPAPGothic", "Noto Sans Mono CJK JP", "IPAGothic"};

QStringList Families(const QString& named) {
  if (QFontDatabase::hasFamily(named)) return {named};
  const QStringList& fallbacks = named == QStringLiteral("ＭＳ ゴシック") ? kFixedGothic : kProportionalGothic;
  QStringList installed;
  for (const QString& family : fallbacks) {
    if (QFontDatabase::hasFamily(family)) installed << family;
  }
  return installed;
}

}  // namespace

QFont WindowFont(const FontSpec& spec) {
  QFont font;
  const QStringList families =
      Families(QString::fromUtf8(spec.family.data(), static_cast<qsizetype>(spec.family.size())));
  // The first installed family draws; the others stand in for any glyph it lacks.
  if (!families.isEmpty()) font.setFamilies(families);
  font.setPointSizeF(spec.points);
  font.setBold(spec.bold);
  font.setItalic(spec.italic);
  return font;
}

}  // namespace memmerge::ui::qt
