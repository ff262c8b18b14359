/*
 * Reads and checks the fixed-place text fields of a recording's block 0, and rewrites F1 in place.
 * Fields are 12-byte views cut out by BlockBytes. IdentifyHeader checks F0, F2, F1, F7 and F8 in
 * that order and reports the first failure with the field quoted by QuotedField.
 * CheckHeaderAreaInFile uses IdentifyHeader and the F1 count to tell a file cut inside its header
 * area from one that is not a recording.
 */
#include "memfile/header_block.h"

#include <cassert>
#include <cstdio>

#include "memfile/number_text.h"
#include "memfile/rounding.h"

namespace memmerge {

std::string_view BlockBytes(std::span<const std::uint8_t> block, std::size_t offset, std::size_t count) {
  // The assert checks only in debug builds; callers must keep the range inside block.
  assert(offset + count <= block.size());
  return {reinterpret_cast<const char*>(block.data()) + offset, count};
}

std::string_view HeaderField(std::span<const std::uint8_t> block0, int k) {
  // Field k starts at byte 12k: F8 covers bytes 96 to 107, which is why kIdentityBytes is 108.
  return BlockBytes(block0, kFieldSize * static_cast<std::size_t>(k), kFieldSize);
}

std::string_view PretriggerField(std::span<const std::uint8_t> block0) { return BlockBytes(block0, 228, 5); }

std::optional<std::string> ModelText(std::string_view f2) {
  const auto nul = f2.find('\0');
  // Twelve bytes without a NUL give no model, not a 12-character one.
  if (nul == std::string_view::npos) return std::nullopt;
  return std::string(f2.substr(0, nul));
}

bool IsSupportedModel(std::string_view model) {
  return model == "8835" || model == "8807" || model == "8841" || model == "MR8880";
}

std::optional<std::int16_t> HeaderBlockCountOf(std::string_view f1) {
  return RoundHalfEvenTo<std::int16_t>(LenientNumberParse(f1));
}

Error NotRecognisedError(const std::string& name, Message reason) {
  return MakeError(ErrorKind::NotRecognised, Msg(MessageId::NotRecognised, name, std::move(reason)));
}

Status CheckHeaderAreaInFile(std::span<const std::uint8_t> first_bytes, std::uint64_t file_size,
                             const std::string& name) {
  if (first_bytes.size() < 2 || first_bytes[0] != 'H' || first_bytes[1] != 'W') return {};
  // A file of 108 bytes or more that recognition rejects passes here, so the caller reports
  // recognition's own reason.
  if (file_size >= kIdentityBytes && !IdentifyHeader(first_bytes, name)) return {};
  if (first_bytes.size() >= 2 * kFieldSize) {
    const auto count = HeaderBlockCountOf(BlockBytes(first_bytes, kFieldSize, kFieldSize));
    // Example: F1 "18" in a 4000-byte file needs 18 x 512 = 9216 bytes, so this is TooShort with
    // 4000 and 9216. A count below 1, or one beyond 16 bits, is not checked.
    if (count && *count >= 1 && file_size < BlockOffset(*count)) {
      return MakeError(ErrorKind::TooShort, Msg(MessageId::HeaderAreaCut, name, file_size, BlockOffset(*count)));
    }
  }
  // Reached only when the header area is not found cut, or F1 could not be judged.
  if (file_size < kIdentityBytes)
    return NotRecognisedError(name, Msg(MessageId::TooShortToIdentify, file_size, kIdentityBytes));
  return {};
}

Result<RecordingIdentity> IdentifyHeader(std::span<const std::uint8_t> first_bytes, const std::string& name) {
  const auto not_recognised = [&](MessageId reason, std::string_view field) {
    return NotRecognisedError(name, Msg(reason, QuotedField(field)));
  };
  const auto f0 = HeaderField(first_bytes, 0);
  if (f0.substr(0, 2) != "HW") return not_recognised(MessageId::SignatureNotHW, f0.substr(0, 2));
  const auto f2 = HeaderField(first_bytes, 2);
  const auto model = ModelText(f2);
  if (!model) return not_recognised(MessageId::ModelWithoutNul, f2);
  if (!IsSupportedModel(*model)) return not_recognised(MessageId::ModelNotSupported, *model);
  const auto f1 = HeaderField(first_bytes, 1);
  const auto header_block_count = HeaderBlockCountOf(f1);
  if (!header_block_count) return not_recognised(MessageId::HeaderBlockCountTooLarge, f1);
  const auto date = HeaderField(first_bytes, 7);
  const auto time = HeaderField(first_bytes, 8);
  const auto days = DateTextToDays(date);
  if (!days) return not_recognised(MessageId::StartDateInvalid, date);
  const auto seconds = TimeTextToSeconds(time);
  if (!seconds) return not_recognised(MessageId::StartTimeInvalid, time);
  // The start becomes one count of seconds: the day number times kSecondsPerDay plus the time of
  // day.
  return RecordingIdentity{*model, WordFormatOfModel(*model), *header_block_count, *days * kSecondsPerDay + *seconds};
}

void SetHeaderBlockCount(std::span<std::uint8_t> block0, int n) {
  assert(n >= 0);
  const std::string digits = std::to_string(n);
  // Only as many bytes as n has digits change, and never past the end of block0.
  for (std::size_t i = 0; i < digits.size() && 12 + i < block0.size(); ++i) {
    block0[12 + i] = static_cast<std::uint8_t>(digits[i]);
  }
}

std::string QuotedField(std::string_view bytes) {
  while (!bytes.empty() && (bytes.back() == '\0' || bytes.back() == ' ')) bytes.remove_suffix(1);
  std::string shown;
  for (char c : bytes) {
    const auto u = static_cast<unsigned char>(c);
    // Quote and backslash are escaped like control bytes: a byte 0x01 shows as \x01 and a '"' as
    // \x22.
    if (u >= 0x20 && u < 0x7F && c != '"' && c != '\\') {
      shown += c;
    } else {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\x%02X", u);
      shown += escape;
    }
  }
  return shown;
}

}  // namespace memmerge
