// CSV: a header row, then one row per sample, numbers in the shortest text that reads
// back to the same double.
#include <charconv>
#include <string>

#include "export/sample_sink.h"

namespace memmerge {
namespace {

// Text is handed to the file in pieces of about this size.
constexpr std::size_t kFlushBytes = std::size_t{1} << 20;

// A header field as RFC 4180 wants it: quoted when it holds the delimiter, a quote or
// a line break, its quotes doubled.
std::string Field(const std::string& text, char delimiter) {
  if (text.find_first_of(std::string{delimiter, '"', '\r', '\n'}) == std::string::npos) return text;
  std::string quoted = "\"";
  for (char c : text) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  return quoted + "\"";
}

std::string Heading(const std::string& label, const std::string& unit) {
  return unit.empty() ? label : label + " [" + unit + "]";
}

class CsvSink final : public SampleSink {
 public:
  CsvSink(StagedOutputFile& output, const ExportLayout& layout, char delimiter)
      : output_(output), columns_(layout.columns.size()), delimiter_(delimiter) {
    text_ = Field(Heading("time", "s"), delimiter_);
    for (const ExportColumn& column : layout.columns) {
      text_ += delimiter_;
      text_ += Field(Heading(column.channel.label, column.channel.unit), delimiter_);
    }
    text_ += '\n';
    text_.reserve(kFlushBytes + 4096);
  }

  Status Write(const RowBlock& block) override {
    for (std::int64_t r = 0; r < block.rows; ++r) {
      Append(block.time[r]);
      for (std::size_t j = 0; j < columns_; ++j) {
        text_ += delimiter_;
        Append(block.values[j][r]);
      }
      text_ += '\n';
      if (text_.size() >= kFlushBytes) {
        if (auto flushed = Flush(); !flushed) return flushed;
      }
    }
    return {};
  }

  Status Finish() override { return Flush(); }

 private:
  // std::to_chars without a precision: the shortest text that reads back exactly,
  // independent of the process locale.
  void Append(double value) {
    char digits[32];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    text_.append(digits, end);
  }

  Status Flush() {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text_.data());
    auto written = output_.Write({bytes, text_.size()});
    text_.clear();
    return written;
  }

  StagedOutputFile& output_;
  std::size_t columns_;
  char delimiter_;
  std::string text_;
};

}  // namespace

Result<std::unique_ptr<SampleSink>> MakeCsvSink(StagedOutputFile& output, const ExportLayout& layout,
                                                const SinkOptions& options) {
  return std::unique_ptr<SampleSink>(std::make_unique<CsvSink>(output, layout, options.delimiter));
}

}  // namespace memmerge
