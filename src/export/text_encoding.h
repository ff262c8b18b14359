#pragma once

#include <string>
#include <string_view>

namespace memmerge {

/// The text as valid UTF-8: each byte that starts no well-formed sequence becomes
/// U+FFFD. A recording's texts are its own bytes, and HDF5 and MAT readers refuse
/// strings that do not decode.
std::string ValidUtf8(std::string_view text);

/// The text in UTF-16, as MATLAB keeps characters; bytes that are no UTF-8 become
/// U+FFFD.
std::u16string Utf16Of(std::string_view text);

/// How many characters (code points) ValidUtf8(text) holds.
std::size_t CodePointCount(std::string_view text);

/// The longest start of ValidUtf8(text) of at most max_bytes bytes that ends on a
/// character's boundary.
std::string Utf8Prefix(std::string_view text, std::size_t max_bytes);

}  // namespace memmerge
