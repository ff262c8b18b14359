#include "merge/merge_settings.h"

#include "memfile/number_text.h"

namespace memmerge {

double ToleranceFromText(std::string_view text) { return LenientNumberParse(text); }

}  // namespace memmerge
