#include "memfile/header_block.h"

#include <cassert>
#include <cstdio>

#include "memfile/number_text.h"
#include "memfile/rounding.h"

namespace memmerge {
namespace {

std::string_view Bytes(std::span<const std::uint8_t> block, std::size_t offset, std::size_t count) {
  assert(offset + count <= block.size());
  return {reinterpret_cast<const char*>(block.data()) + offset, count};
}

}  // namespace

std::string_view HeaderField(std::span<const std::uint8_t> block0, int k) {
  return Bytes(block0, kFieldSize * static_cast<std::size_t>(k), kFieldSize);
}

std::string_view PretriggerField(std::span<const std::uint8_t> block0) { return Bytes(block0, 228, 5); }

std::optional<std::string> ModelText(std::string_view f2) {
  const auto nul = f2.find('\0');
  if (nul == std::string_view::npos) return std::nullopt;
  return std::string(f2.substr(0, nul));
}

bool IsSupportedModel(std::string_view model) {
  return model == "8835" || model == "8807" || model == "8841" || model == "MR8880";
}

std::int16_t LayoutCodeOf(std::string_view model) { return model == "MR8880" ? 80 : 41; }

std::optional<std::int16_t> HeaderBlockCountOf(std::string_view f1) {
  return RoundHalfEvenTo<std::int16_t>(LenientNumberParse(f1));
}

HeaderIdentity IdentifyHeader(std::span<const std::uint8_t> first_bytes) {
  HeaderIdentity identity;
  identity.HeaderBlockCount = HeaderBlockCountOf(HeaderField(first_bytes, 1));

  const auto f0 = HeaderField(first_bytes, 0);
  if (f0.substr(0, 2) != "HW") {
    identity.reason = "signature \"" + QuotedField(f0.substr(0, 2)) + "\" is not \"HW\"";
    return identity;
  }
  const auto f2 = HeaderField(first_bytes, 2);
  const auto model = ModelText(f2);
  if (!model) {
    identity.reason = "model field \"" + QuotedField(f2) + "\" has no terminating NUL";
    return identity;
  }
  if (!IsSupportedModel(*model)) {
    identity.reason = "model \"" + QuotedField(*model) + "\" is not 8807, 8835, 8841 or MR8880";
    return identity;
  }
  if (!identity.HeaderBlockCount) {
    identity.reason = "header block count \"" + QuotedField(HeaderField(first_bytes, 1)) + "\" does not fit 16 bits";
    return identity;
  }
  const auto date = HeaderField(first_bytes, 7);
  const auto time = HeaderField(first_bytes, 8);
  const auto days = DateTextToDays(date);
  if (!days) {
    identity.reason = "start date \"" + QuotedField(date) + "\" is not a valid date";
    return identity;
  }
  const auto seconds = TimeTextToSeconds(time);
  if (!seconds) {
    identity.reason = "start time \"" + QuotedField(time) + "\" is not a valid time of day";
    return identity;
  }
  identity.recognised = true;
  identity.Model = *model;
  identity.LayoutCode = LayoutCodeOf(*model);
  identity.StartDateTime = *days * kSecondsPerDay + *seconds;
  return identity;
}

void SetHeaderBlockCount(std::span<std::uint8_t> block0, int n) {
  assert(n >= 0);
  const std::string digits = std::to_string(n);
  for (std::size_t i = 0; i < digits.size() && 12 + i < block0.size(); ++i) {
    block0[12 + i] = static_cast<std::uint8_t>(digits[i]);
  }
}

std::string QuotedField(std::string_view bytes) {
  while (!bytes.empty() && (bytes.back() == '\0' || bytes.back() == ' ')) bytes.remove_suffix(1);
  std::string shown;
  for (char c : bytes) {
    const auto u = static_cast<unsigned char>(c);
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
