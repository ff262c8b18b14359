/*
 * Builds one table of English and Japanese texts from messages.def, with a leading Verbatim entry
 * so each MessageId value indexes its own texts. Render walks the chosen template and replaces
 * each {n} by argument n, rendered recursively in the same language.
 */
#include "base/message.h"

#include <array>

namespace memmerge {
namespace {

struct Texts {
  std::string_view english;
  std::string_view japanese;
};

constexpr std::array kTexts{
    Texts{"{0}", "{0}"},  // Verbatim: never looked up, kept so that ids index the table
#define MEMMERGE_MESSAGE(id, english, japanese) Texts{english, japanese},
#include "base/messages.def"
#undef MEMMERGE_MESSAGE
};

void RenderInto(const Message& message, Language language, std::string& out) {
  if (message.id == MessageId::Verbatim) {
    out += message.verbatim;
    return;
  }
  const std::string_view text = Template(message.id, language);
  for (std::size_t i = 0; i < text.size(); ++i) {
    // "{n}" with one digit; anything else is taken as it stands.
    if (text[i] == '{' && i + 2 < text.size() && text[i + 1] >= '0' && text[i + 1] <= '9' && text[i + 2] == '}') {
      const auto n = static_cast<std::size_t>(text[i + 1] - '0');
      // An index past the arguments expands to nothing, so "{3}" with two arguments vanishes;
      // either way i += 2 skips the digit and closing brace.
      if (n < message.args.size()) RenderInto(message.args[n], language, out);
      i += 2;
      continue;
    }
    out += text[i];
  }
}

}  // namespace

std::string_view Template(MessageId id, Language language) {
  const Texts& texts = kTexts[static_cast<std::size_t>(id)];
  // Any language but English takes the Japanese text.
  return language == Language::English ? texts.english : texts.japanese;
}

std::string Render(const Message& message, Language language) {
  std::string out;
  RenderInto(message, language, out);
  return out;
}

}  // namespace memmerge
