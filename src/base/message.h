#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace memmerge {

/// Every text the program shows a user, named once. The window shows the Japanese text,
/// the command line the English one; both come from messages.def.
enum class MessageId : std::uint16_t {
  Verbatim,  // a file name, a number, bytes of a file: shown as it stands in both languages
#define MEMMERGE_MESSAGE(id, english, japanese) id,
#include "base/messages.def"
#undef MEMMERGE_MESSAGE
};

enum class Language { English, Japanese };

/// A user-visible text in either language: a message of the table with its arguments,
/// each argument itself a Message (a reason in the same language, or a verbatim value).
struct Message {
  MessageId id = MessageId::Verbatim;
  std::string verbatim;       // the whole text when id is Verbatim
  std::vector<Message> args;  // {0}, {1}, ... of the table's texts

  friend bool operator==(const Message&, const Message&) = default;
};

/// A value shown as it stands: a path, a number, a quoted field.
inline Message Verbatim(std::string text) { return Message{MessageId::Verbatim, std::move(text), {}}; }

namespace detail {
inline Message AsArg(Message message) { return message; }
inline Message AsArg(std::string text) { return Verbatim(std::move(text)); }
inline Message AsArg(std::string_view text) { return Verbatim(std::string(text)); }
inline Message AsArg(const char* text) { return Verbatim(text); }
template <class Int>
requires std::is_integral_v<Int> Message AsArg(Int value) { return Verbatim(std::to_string(value)); }
}  // namespace detail

/// The table's message id with its arguments in order; strings and integers become
/// verbatim arguments.
template <class... Args>
Message Msg(MessageId id, Args&&... args) {
  Message message{id, {}, {}};
  message.args.reserve(sizeof...(Args));
  (message.args.push_back(detail::AsArg(std::forward<Args>(args))), ...);
  return message;
}

/// The text in one language: the table's template with {n} replaced by argument n,
/// rendered in the same language.
std::string Render(const Message& message, Language language);
inline std::string English(const Message& message) { return Render(message, Language::English); }
inline std::string Japanese(const Message& message) { return Render(message, Language::Japanese); }

/// The table's template of an id, for tests and tools that list the table.
std::string_view Template(MessageId id, Language language);

}  // namespace memmerge
