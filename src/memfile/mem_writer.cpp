/*
 * Builds a recording file in memory from a RecordingSpec and can write it out. BuildHeaderArea
 * fills block 0's fields, one block for each channel slot 1 to 16, and extra blocks up to the
 * count F1 states. BuildRecording then appends either raw_data as given or the samples encoded in
 * the word format of the spec's model. WriteRecording saves the resulting bytes.
 */
#include "memfile/mem_writer.h"

#include <algorithm>
#include <fstream>

#include "memfile/header_block.h"
#include "memfile/number_text.h"
#include "memfile/word_format.h"

namespace memmerge {
namespace {

void PutText(std::vector<std::uint8_t>& bytes, std::size_t offset, std::size_t width, const std::string& text) {
  // Text longer than width is cut. Bytes past the text keep their 0, which leaves F2
  // NUL-terminated when the model has fewer than 12 characters.
  for (std::size_t i = 0; i < width && i < text.size(); ++i) bytes[offset + i] = static_cast<std::uint8_t>(text[i]);
}

std::string Padded(std::string text, std::size_t width) {
  text.resize(std::max(text.size(), width), ' ');
  return text;
}

int HeaderBlocks(const RecordingSpec& spec) {
  // The channel slots need blocks 1 to 16 whatever F1 claims; a count beyond 16 bits
  // (or no number) writes no more than that.
  const double count = LenientNumberParse(spec.header_block_count);
  // Counts below 17, and texts without a leading number (which parse as 0), give 17 blocks: block
  // 0 plus the 16 channel blocks.
  if (!(count >= 17.0)) return 17;
  // For example, "18" gives 18 blocks and "99999" gives 32767.
  return count > 32767.0 ? 32767 : static_cast<int>(count);
}

}  // namespace

int ActiveChannelCount(const RecordingSpec& spec) {
  return static_cast<int>(std::count_if(spec.channels.begin(), spec.channels.end(),
                                        [](const ChannelSpec& c) { return c.kind == "HC" && !c.off; }));
}

std::vector<std::uint8_t> BuildHeaderArea(const RecordingSpec& spec) {
  const int blocks = HeaderBlocks(spec);
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(blocks) * kBlockSize, 0);

  auto field = [&](int k, const std::string& text) { PutText(bytes, kFieldSize * k, kFieldSize, text); };
  field(0, spec.signature);
  field(1, spec.header_block_count);
  field(2, spec.model);
  field(3, "TRIG-EXT");  // fields the merge carries unchanged
  field(5, spec.record_length_div);
  // By default F6 is the sample count written below, so 100 samples give "100".
  field(6, spec.total_samples.empty() ? std::to_string(spec.samples) : spec.total_samples);
  field(7, spec.start_date);
  field(8, spec.start_time);
  field(10, spec.samples_per_div);
  field(11, spec.time_per_div);
  field(14, spec.counts_per_div);
  PutText(bytes, 228, 5, spec.pretrigger_percent);
  PutText(bytes, 300, 12, "HEADER-TAIL");

  for (int slot = 0; slot < 16; ++slot) {
    const std::size_t base = static_cast<std::size_t>(slot + 1) * kBlockSize;
    const auto it =
        std::find_if(spec.channels.begin(), spec.channels.end(), [&](const ChannelSpec& c) { return c.slot == slot; });
    // A slot the spec does not list gets a default ChannelSpec switched off.
    const ChannelSpec channel = it != spec.channels.end() ? *it : ChannelSpec{.slot = slot, .off = true};
    PutText(bytes, base, 2, channel.kind);
    PutText(bytes, base + 12, 2,
            channel.number.empty() ? (std::to_string(slot + 1) + " ").substr(0, 2) : channel.number);
    PutText(bytes, base + 24, 3, channel.off ? "OFF" : "ON ");
    PutText(bytes, base + 48, 10, Padded(channel.range, 10));
    PutText(bytes, base + 100, 12, "CH-BLOCK-" + std::to_string(slot + 1));
  }
  // Blocks after the channel blocks, up to the F1 count, each carry "INFO-" and their block
  // number.
  for (int block = 17; block < blocks; ++block) {
    PutText(bytes, static_cast<std::size_t>(block) * kBlockSize, 12, "INFO-" + std::to_string(block));
  }
  return bytes;
}

Result<std::vector<std::uint8_t>> BuildRecording(const RecordingSpec& spec) {
  std::vector<std::uint8_t> bytes = BuildHeaderArea(spec);
  // A NUL is appended so that ModelText finds one even for a 12-character model.
  const auto model = ModelText(spec.model + std::string(1, '\0'));
  const WordFormat format = model ? WordFormatOfModel(*model) : WordFormat::Signed16;
  if (spec.raw_data) {
    // raw_data skips samples, value and encoding entirely.
    bytes.insert(bytes.end(), spec.raw_data->begin(), spec.raw_data->end());
    return bytes;
  }
  const int channels = ActiveChannelCount(spec);
  const std::size_t start = bytes.size();
  // Each value takes two bytes: 2 active channels and 100 samples add 400 bytes after the header
  // area.
  bytes.resize(start + 2 * static_cast<std::size_t>(channels) * static_cast<std::size_t>(spec.samples));
  std::size_t at = start;
  // Values are interleaved by sample: all channels of sample k come before those of sample k + 1.
  for (std::int64_t k = 0; k < spec.samples; ++k) {
    for (int c = 0; c < channels; ++c) {
      const int value = spec.value ? spec.value(k, c) : 0;
      const auto word = EncodeWord(format, value);
      // A value the format cannot encode stops the build, and no bytes are returned.
      if (!word) {
        return MakeError(ErrorKind::Invalid,
                         Msg(format == WordFormat::Offset8192 ? MessageId::WriterValueBeyondOffset8192
                                                              : MessageId::WriterValueBeyondSigned16,
                             value));
      }
      bytes[at++] = word->b0;
      bytes[at++] = word->b1;
    }
  }
  return bytes;
}

Status WriteRecording(const std::filesystem::path& path, const RecordingSpec& spec) {
  auto bytes = BuildRecording(spec);
  if (!bytes) return bytes.error();
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes->data()), static_cast<std::streamsize>(bytes->size()));
  out.close();
  // close() leaves the stream failed if opening, writing or flushing failed, so one check covers
  // all three.
  if (!out) return MakeError(ErrorKind::WriteFailed, Msg(MessageId::CannotWriteFile, path.string()));
  return {};
}

}  // namespace memmerge
