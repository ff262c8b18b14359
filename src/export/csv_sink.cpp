// CSV: a header row, then one row per sample, numbers in the shortest text that reads
// back to the same double.
#include <algorithm>
#include <charconv>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "export/sample_sink.h"
#include "export/text_encoding.h"

namespace memmerge {
namespace {

// Text is handed to the file in pieces of about this size.
constexpr std::size_t kFlushBytes = std::size_t{1} << 20;
// The longest text of a double, "-2.2250738585072014e-308", with room to spare.
constexpr std::size_t kNumberRoom = 32;
// The texts kept of channel values, for all columns together: beyond this the rest are
// made each time.
constexpr std::size_t kKeptTextBytes = std::size_t{16} << 20;
constexpr std::uint32_t kNotKept = 0xFFFFFFFF;

// A header field as RFC 4180 wants it: quoted when it holds the delimiter, a quote or
// a line break, its quotes doubled.
std::string Field(const std::string& text, char delimiter) {
  if (text.find_first_of(std::string{delimiter, '"', '\r', '\n'}) == std::string::npos) return text;
  std::string quoted = "\"";
  for (char c : text) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  return quoted + "\"";
}

std::string Heading(const std::string& label, const std::string& unit) {
  return ValidUtf8(unit.empty() ? label : label + " [" + unit + "]");
}

// std::to_chars without a precision: the shortest text that reads back exactly,
// independent of the process locale.
char* PutNumber(char* at, double value) { return std::to_chars(at, at + kNumberRoom, value).ptr; }

class CsvSink final : public SampleSink {
 public:
  CsvSink(ByteWriter write, const ExportLayout& layout, char delimiter)
      : write_(std::move(write)),
        columns_(layout.columns.size()),
        delimiter_(delimiter),
        kept_(columns_ * 65536, kNotKept),
        buffer_(kFlushBytes + (columns_ + 1) * (kNumberRoom + 1) + 1) {
    std::string header = Field(Heading("time", "s"), delimiter_);
    for (const ExportColumn& column : layout.columns) {
      header += delimiter_;
      header += Field(Heading(column.channel.label, column.channel.unit), delimiter_);
    }
    header += '\n';
    header_ = std::move(header);
  }

  Status Write(const RowBlock& block) override {
    if (!header_.empty()) {
      const auto* bytes = reinterpret_cast<const std::uint8_t*>(header_.data());
      if (auto written = write_({bytes, header_.size()}); !written) return written;
      header_.clear();
    }
    char* at = buffer_.data() + used_;
    for (std::int64_t r = 0; r < block.rows; ++r) {
      at = PutNumber(at, block.time[r]);
      for (std::size_t j = 0; j < columns_; ++j) {
        *at++ = delimiter_;
        at = PutValue(at, j, block.words[j][r], block.values[j][r]);
      }
      *at++ = '\n';
      used_ = static_cast<std::size_t>(at - buffer_.data());
      if (used_ >= kFlushBytes) {
        if (auto flushed = Flush(); !flushed) return flushed;
        at = buffer_.data();
      }
    }
    return {};
  }

  Status Finish() override {
    if (!header_.empty()) return Write(RowBlock{});
    return Flush();
  }

 private:
  // A column's value is a function of its word: its text is made once per word and
  // copied after that.
  char* PutValue(char* at, std::size_t column, std::uint16_t word, double value) {
    std::uint32_t& kept = kept_[column * 65536 + word];
    if (kept != kNotKept) {
      const std::size_t length = kept & 0x1F;
      std::memcpy(at, texts_.data() + (kept >> 5), length);
      return at + length;
    }
    char* end = PutNumber(at, value);
    if (texts_.size() + kNumberRoom <= kKeptTextBytes) {
      kept = static_cast<std::uint32_t>(texts_.size() << 5) | static_cast<std::uint32_t>(end - at);
      texts_.append(at, end);
    }
    return end;
  }

  Status Flush() {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(buffer_.data());
    auto written = write_({bytes, used_});
    used_ = 0;
    return written;
  }

  ByteWriter write_;
  std::size_t columns_;
  char delimiter_;
  std::string header_;               // until the first block
  std::vector<std::uint32_t> kept_;  // [column][word]: offset << 5 | length in texts_
  std::string texts_;
  std::vector<char> buffer_;
  std::size_t used_ = 0;
};

}  // namespace

Result<std::unique_ptr<SampleSink>> MakeCsvSink(StagedOutputFile& output, const ExportLayout& layout,
                                                const SinkOptions& options) {
  return MakeCsvStreamSink([&output](std::span<const std::uint8_t> bytes) { return output.Write(bytes); }, layout,
                           options);
}

Result<std::unique_ptr<SampleSink>> MakeCsvStreamSink(ByteWriter write, const ExportLayout& layout,
                                                      const SinkOptions& options) {
  return std::unique_ptr<SampleSink>(std::make_unique<CsvSink>(std::move(write), layout, options.delimiter));
}

}  // namespace memmerge
