/*
 * Splits fuzz inputs into the parts each target needs, and builds inputs from parts, each builder
 * laying out what its Split reads: catalogue files joined by kFileSeparator; a pair as an options
 * byte, a three-byte little-endian master length, the master then the slave; an export as five
 * choice bytes before the recording.
 */
#include "fuzz_input.h"

#include <algorithm>

namespace memmerge::fuzz {

std::vector<std::span<const std::uint8_t>> SplitCatalogueInput(std::span<const std::uint8_t> data) {
  std::vector<std::span<const std::uint8_t>> files;
  const auto* separator = reinterpret_cast<const std::uint8_t*>(kFileSeparator.data());
  auto rest = data;
  // Stops splitting at kMaxCatalogueFiles parts: later separators stay inside the last file's
  // bytes. Data with no separator, even empty data, yields one file.
  while (files.size() + 1 < kMaxCatalogueFiles) {
    const auto at = std::search(rest.begin(), rest.end(), separator, separator + kFileSeparator.size());
    if (at == rest.end()) break;
    const auto length = static_cast<std::size_t>(at - rest.begin());
    files.push_back(rest.first(length));
    rest = rest.subspan(length + kFileSeparator.size());
  }
  files.push_back(rest);
  return files;
}

Bytes CatalogueInput(const std::vector<Bytes>& files) {
  Bytes input;
  for (std::size_t i = 0; i < files.size(); ++i) {
    // The separator goes only between files, so a file that itself contains it splits back
    // differently.
    if (i > 0) input.insert(input.end(), kFileSeparator.begin(), kFileSeparator.end());
    input.insert(input.end(), files[i].begin(), files[i].end());
  }
  return input;
}

PairParts SplitPairInput(std::span<const std::uint8_t> data) {
  PairParts parts;
  // Fewer than 4 bytes give default parts.
  if (data.size() < 4) return parts;
  parts.options = data[0];
  // Example: bytes 0x10 0x27 0x00 state 10000; a stated length past the end is cut to what
  // remains, leaving the slave empty.
  const std::size_t stated = data[1] | (std::size_t{data[2]} << 8) | (std::size_t{data[3]} << 16);
  const auto rest = data.subspan(4);
  const std::size_t master_length = std::min(stated, rest.size());
  parts.master = rest.first(master_length);
  parts.slave = rest.subspan(master_length);
  return parts;
}

Bytes PairInput(std::uint8_t options, const Bytes& master, const Bytes& slave) {
  const std::size_t length = master.size();
  // Only the low 24 bits of the master's length are kept, so the split returns the same master
  // only below 2^24 bytes.
  Bytes input = {options, static_cast<std::uint8_t>(length & 0xFF), static_cast<std::uint8_t>((length >> 8) & 0xFF),
                 static_cast<std::uint8_t>((length >> 16) & 0xFF)};
  input.insert(input.end(), master.begin(), master.end());
  input.insert(input.end(), slave.begin(), slave.end());
  return input;
}

ExportParts SplitExportInput(std::span<const std::uint8_t> data) {
  ExportParts parts;
  // Fewer than 5 bytes give default parts.
  if (data.size() < 5) return parts;
  parts.options = data[0];
  parts.format = data[1];
  parts.from = data[2];
  parts.to = data[3];
  parts.channels = data[4];
  parts.recording = data.subspan(5);
  return parts;
}

Bytes ExportInput(const ExportParts& choices, const Bytes& recording) {
  Bytes input = {choices.options, choices.format, choices.from, choices.to, choices.channels};
  input.insert(input.end(), recording.begin(), recording.end());
  return input;
}

}  // namespace memmerge::fuzz
