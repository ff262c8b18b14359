#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/result.h"
#include "memfile/date_time.h"
#include "memfile/word_format.h"

namespace memmerge {

inline constexpr std::size_t kBlockSize = 512;
inline constexpr std::size_t kFieldSize = 12;
inline constexpr int kHeaderFieldCount = 21;
/// F0 to F8: all that recognition and the start time need.
inline constexpr std::size_t kIdentityBytes = 108;

using Block = std::array<std::uint8_t, kBlockSize>;

/// Byte offset of block b (0-based), 64-bit so that any 16-bit block count is addressed.
constexpr std::uint64_t BlockOffset(std::int64_t block) { return static_cast<std::uint64_t>(block) * kBlockSize; }

/// Field Fk (k = 0..20) of header block 0: bytes 12k+1 to 12k+12.
/// The count bytes of a block from offset on, as text: the blocks' fields are fixed
/// places of bytes.
std::string_view BlockBytes(std::span<const std::uint8_t> block, std::size_t offset, std::size_t count);

std::string_view HeaderField(std::span<const std::uint8_t> block0, int k);

/// Bytes 229-233 of block 0: the pre-trigger share in percent.
std::string_view PretriggerField(std::span<const std::uint8_t> block0);

/// F2 up to its first NUL; empty when the field holds no NUL.
std::optional<std::string> ModelText(std::string_view f2);

/// Byte-exact, case-sensitive: "8835", "8807", "8841" or "MR8880".
bool IsSupportedModel(std::string_view model);

/// F1 by the lenient parse, rounded half to even; empty when it does not fit 16 bits.
std::optional<std::int16_t> HeaderBlockCountOf(std::string_view f1);

/// What F0 to F8 say about a recognised file.
struct RecordingIdentity {
  std::string Model;
  WordFormat Format = WordFormat::Signed16;
  std::int16_t HeaderBlockCount = 0;  // F1
  TimeStamp StartDateTime = 0;        // F7 + F8
};

/// Recognition: F0 begins with "HW", F2 holds a NUL and names a supported model, F1
/// fits 16 bits, F7 and F8 are a valid date and time. first_bytes holds at least F0..F8.
/// NotRecognised, naming the file by name and saying which field failed, otherwise.
Result<RecordingIdentity> IdentifyHeader(std::span<const std::uint8_t> first_bytes, const std::string& name);

/// The NotRecognised error of a file, with the reason as a message of the table.
Error NotRecognisedError(const std::string& name, Message reason);

/// Whether a file that begins as a recording ("HW") holds its whole header area: the
/// header block count's D x 512 bytes in front of the data section. A file cut inside
/// it would read as NULs there, and its values would be the padding's. TooShort, naming
/// the file with both sizes, when F1 is whole, says at least 1 block and the file ends
/// before them; NotRecognised when the file is shorter than kIdentityBytes otherwise.
/// A file that does not begin as a recording, or of kIdentityBytes or more that is not
/// recognised, passes: recognition names why. first_bytes holds the file's first
/// bytes, all of them or at least kIdentityBytes.
Status CheckHeaderAreaInFile(std::span<const std::uint8_t> first_bytes, std::uint64_t file_size,
                             const std::string& name);

/// Writes the digits of n (n >= 0) over as many bytes as it has digits from byte 13;
/// the rest of F1 keeps its bytes.
void SetHeaderBlockCount(std::span<std::uint8_t> block0, int n);

/// A field's bytes as a message can show them: trailing NULs and blanks dropped, other
/// control and non-ASCII bytes as \xNN.
std::string QuotedField(std::string_view bytes);

}  // namespace memmerge
