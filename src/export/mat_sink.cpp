// MATLAB: a variable of doubles per channel and one of the times, each a column as long
// as the export, and a struct "info" with the recording's information. matio writes
// version 5, which MATLAB, Octave and scipy.io.loadmat read, only whole variables; so
// matio writes "info" and closes the file, and the columns, whose sizes are known
// before the first sample, follow as version 5 data elements written here at their
// places, a block at a time. A variable of more data than version 5 holds makes the
// file version 7.3 (HDF5), where matio appends each block itself.
#include <matio.h>

#include <bit>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "base/file_io.h"
#include "base/platform/platform.h"
#include "base/system_reason.h"
#ifdef MEMMERGE_WITH_HDF5
#include "export/hdf5_file_closing.h"
#endif
#include "export/sample_sink.h"
#include "export/text_encoding.h"

namespace memmerge {
namespace {

static_assert(std::endian::native == std::endian::little, "the data elements are written in the host's order");

// Version 5 data types and the class of a double array.
constexpr std::uint32_t miINT8 = 1;
constexpr std::uint32_t miINT32 = 5;
constexpr std::uint32_t miUINT32 = 6;
constexpr std::uint32_t miDOUBLE = 9;
constexpr std::uint32_t miMATRIX = 14;
constexpr std::uint32_t mxDOUBLE_CLASS = 6;
// The header's descriptive text has 116 bytes, of which matio keeps 115 (the last ends
// its string).
constexpr std::size_t kHeaderTextBytes = 115;

void NoLog(int, char*) {}

// A text as each version's readers take it without being told its encoding. Version 5:
// UTF-8 (miUTF8), which scipy.io.loadmat decodes as UTF-8 by default and MATLAB reads;
// characters kept as 16-bit words (miUINT16) would be decoded by scipy through a
// one-byte codec unless the reader names one, which garbles everything beyond ASCII.
// The length is in characters, as scipy.io.savemat writes it; matio finds the bytes by
// walking the characters. Version 7.3: UTF-16 words, as MATLAB writes them there and
// reads them back. matio frees what a variable owns: every field is created with its
// own copy.
matvar_t* Text(const char* name, const std::string& value, bool version73) {
  if (version73) {
    const std::u16string text = Utf16Of(value);
    std::size_t dims[2] = {1, text.size()};
    return Mat_VarCreate(name, MAT_C_CHAR, MAT_T_UINT16, 2, dims, const_cast<char16_t*>(text.data()), 0);
  }
  const std::string text = ValidUtf8(value);
  std::size_t dims[2] = {1, CodePointCount(text)};
  return Mat_VarCreate(name, MAT_C_CHAR, MAT_T_UTF8, 2, dims, const_cast<char*>(text.c_str()), 0);
}

matvar_t* Number(const char* name, double value) {
  std::size_t dims[2] = {1, 1};
  return Mat_VarCreate(name, MAT_C_DOUBLE, MAT_T_DOUBLE, 2, dims, &value, 0);
}

// info: the recording's information and, in channels, one element per column.
matvar_t* InfoOf(const ExportLayout& layout, bool version73) {
  const auto text = [version73](const char* name, const std::string& value) { return Text(name, value, version73); };
  const char* fields[] = {"model",          "start_date_time", "time_per_div", "sampling_rate_hz", "pretrigger_samples",
                          "counts_per_div", "source_file",     "first_sample", "samples",          "channels",
                          nullptr};
  std::size_t one[2] = {1, 1};
  matvar_t* info = Mat_VarCreateStruct2("info", 2, one, fields);
  if (info == nullptr) return nullptr;
  Mat_VarSetStructFieldByName(info, "model", 0, text("model", layout.model));
  Mat_VarSetStructFieldByName(info, "start_date_time", 0, text("start_date_time", layout.start_date_time));
  Mat_VarSetStructFieldByName(info, "time_per_div", 0, text("time_per_div", layout.time_per_div));
  Mat_VarSetStructFieldByName(info, "sampling_rate_hz", 0, Number("sampling_rate_hz", layout.sampling_rate_hz));
  Mat_VarSetStructFieldByName(info, "pretrigger_samples", 0, Number("pretrigger_samples", layout.pretrigger_samples));
  Mat_VarSetStructFieldByName(info, "counts_per_div", 0, Number("counts_per_div", layout.counts_per_div));
  Mat_VarSetStructFieldByName(info, "source_file", 0, text("source_file", layout.source_name));
  Mat_VarSetStructFieldByName(info, "first_sample", 0,
                              Number("first_sample", static_cast<double>(layout.first_sample)));
  Mat_VarSetStructFieldByName(info, "samples", 0, Number("samples", static_cast<double>(layout.rows)));

  // Both lists end in nullptr, as matio wants them.
  const char* channel_fields[] = {"name", "label", "range_text", "unit", "range_per_div", "counts_per_div", nullptr};
  std::size_t row[2] = {1, layout.columns.size()};
  matvar_t* channels = Mat_VarCreateStruct2("channels", 2, row, channel_fields);
  for (std::size_t j = 0; j < layout.columns.size(); ++j) {
    const ExportColumn& column = layout.columns[j];
    Mat_VarSetStructFieldByName(channels, "name", j, text("name", column.name));
    Mat_VarSetStructFieldByName(channels, "label", j, text("label", column.channel.label));
    Mat_VarSetStructFieldByName(channels, "range_text", j, text("range_text", column.channel.range_text));
    Mat_VarSetStructFieldByName(channels, "unit", j, text("unit", column.channel.unit));
    Mat_VarSetStructFieldByName(channels, "range_per_div", j, Number("range_per_div", column.channel.range_per_div));
    Mat_VarSetStructFieldByName(channels, "counts_per_div", j, Number("counts_per_div", layout.counts_per_div));
  }
  Mat_VarSetStructFieldByName(info, "channels", 0, channels);
  return info;
}

void Put32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  std::uint8_t bytes[4];
  std::memcpy(bytes, &value, 4);
  out.insert(out.end(), bytes, bytes + 4);
}

// Everything of a version 5 double column vector of rows elements but the values:
// matrix tag, array flags, dimensions, name and the tag of the real part.
std::vector<std::uint8_t> ColumnHead(const std::string& name, std::int64_t rows) {
  std::vector<std::uint8_t> name_element;
  if (name.size() <= 4) {
    // The small element form: the length in the tag's upper half, the bytes in the rest.
    Put32(name_element, static_cast<std::uint32_t>(name.size() << 16) | miINT8);
    name_element.insert(name_element.end(), name.begin(), name.end());
    name_element.resize(8, 0);
  } else {
    Put32(name_element, miINT8);
    Put32(name_element, static_cast<std::uint32_t>(name.size()));
    name_element.insert(name_element.end(), name.begin(), name.end());
    name_element.resize((name_element.size() + 7) / 8 * 8, 0);
  }
  const std::uint64_t data_bytes = static_cast<std::uint64_t>(rows) * sizeof(double);
  const std::uint64_t content = 16 + 16 + name_element.size() + 8 + data_bytes;
  std::vector<std::uint8_t> head;
  Put32(head, miMATRIX);
  Put32(head, static_cast<std::uint32_t>(content));
  Put32(head, miUINT32);
  Put32(head, 8);
  Put32(head, mxDOUBLE_CLASS);
  Put32(head, 0);
  Put32(head, miINT32);
  Put32(head, 8);
  Put32(head, static_cast<std::uint32_t>(rows));
  Put32(head, 1);
  head.insert(head.end(), name_element.begin(), name_element.end());
  Put32(head, miDOUBLE);
  Put32(head, static_cast<std::uint32_t>(data_bytes));
  return head;
}

class MatSink final : public SampleSink {
 public:
  MatSink(StagedOutputFile& output, const ExportLayout& layout, bool version73)
      : output_(output), layout_(layout), version73_(version73) {}
  MatSink(const MatSink&) = delete;
  MatSink& operator=(const MatSink&) = delete;
  ~MatSink() override { (void)Close(); }

  Status Open() {
#ifdef MEMMERGE_WITH_HDF5
    // Before anything of matio: setting its log up already starts HDF5.
    LeaveHdf5OpenAtExit();
#endif
    // matio's own reports would go to stderr, which the window does not have.
    Mat_LogInitFunc("memmerge", &NoLog);
    if (auto shared = output_.ShareWithLibrary(); !shared) return shared;
    // Cut where matio would cut it, a character could be cut in two and the text no
    // longer decode.
    const std::string header =
        Utf8Prefix("MATLAB 5.0 MAT-file, exported by memmerge from " + layout_.source_name, kHeaderTextBytes);
    errno = 0;
    const std::string path = platform::Utf8Of(output_.staging_path());
    mat_ = Mat_CreateVer(path.c_str(), header.c_str(), version73_ ? MAT_FT_MAT73 : MAT_FT_MAT5);
    if (mat_ == nullptr) return Failure();
#ifdef MEMMERGE_WITH_HDF5
    if (version73_) file73_ = Hdf5FileNamed(path);
#endif
    matvar_t* info = InfoOf(layout_, version73_);
    if (info == nullptr) return Failure();
    const int written = Mat_VarWrite(mat_, info, MAT_COMPRESSION_NONE);
    Mat_VarFree(info);
    if (written != MATIO_E_NO_ERROR) return Failure();
    if (version73_) return {};
    const int closed = Mat_Close(std::exchange(mat_, nullptr));
    if (closed != MATIO_E_NO_ERROR) return Failure();
    return PlaceColumns();
  }

  Status Write(const RowBlock& block) override {
    for (std::size_t v = 0; v <= layout_.columns.size(); ++v) {
      const double* values = v == 0 ? block.time : block.values[v - 1];
      if (auto written = version73_ ? Append(v, values, block.rows) : Place(v, values, block); !written) return written;
    }
    return {};
  }

  Status Finish() override {
    errno = 0;
    if (!Close()) return Failure();
    return {};
  }

 private:
  // Closes the file if open; false when that failed. Version 7.3 is an HDF5 file that
  // matio closes as HDF5 does, and so it is closed held by one of its datasets
  // (FlushAndCloseFile), which leaves the library nothing open whatever fails.
  bool Close() {
    if (mat_ == nullptr) return true;
#ifdef MEMMERGE_WITH_HDF5
    if (file73_ >= 0) {
      const hid_t holder = H5Lexists(file73_, "time", H5P_DEFAULT) > 0 ? H5Dopen2(file73_, "time", H5P_DEFAULT) : -1;
      const auto close_mat = [](void* mat) {
        return Mat_Close(std::exchange(*static_cast<mat_t**>(mat), nullptr)) == MATIO_E_NO_ERROR;
      };
      return FlushAndCloseFile(std::exchange(file73_, -1), holder, close_mat, &mat_);
    }
#endif
    return Mat_Close(std::exchange(mat_, nullptr)) == MATIO_E_NO_ERROR;
  }

#ifdef MEMMERGE_WITH_HDF5
  // The HDF5 file matio opened at path: matio does not tell its identifier.
  static hid_t Hdf5FileNamed(const std::string& path) {
    const ssize_t count = H5Fget_obj_count(H5F_OBJ_ALL, H5F_OBJ_FILE);
    if (count <= 0) return -1;
    std::vector<hid_t> files(static_cast<std::size_t>(count));
    const ssize_t listed = H5Fget_obj_ids(H5F_OBJ_ALL, H5F_OBJ_FILE, files.size(), files.data());
    for (ssize_t i = 0; i < listed; ++i) {
      std::string name(path.size() + 1, '\0');
      const ssize_t length = H5Fget_name(files[static_cast<std::size_t>(i)], name.data(), name.size());
      if (length == static_cast<ssize_t>(path.size()) && name.compare(0, path.size(), path) == 0) {
        return files[static_cast<std::size_t>(i)];
      }
    }
    return -1;
  }
#endif

  std::string NameOf(std::size_t v) const { return v == 0 ? "time" : layout_.columns[v - 1].name; }

  // Version 5: every column's head goes behind what matio wrote, and each column's
  // values into the room behind its head.
  Status PlaceColumns() {
    const auto written = output_.Size();
    if (!written) return written.error();
    std::uint64_t at = *written;
    for (std::size_t v = 0; v <= layout_.columns.size(); ++v) {
      names_.push_back(NameOf(v));
      const auto head = ColumnHead(names_.back(), layout_.rows);
      if (auto put = output_.WriteAt(at, head); !put) return put;
      data_at_.push_back(at + head.size());
      at += head.size() + static_cast<std::uint64_t>(layout_.rows) * sizeof(double);
    }
    return {};
  }

  Status Place(std::size_t v, const double* values, const RowBlock& block) {
    const std::uint64_t at = data_at_[v] + static_cast<std::uint64_t>(block.first_row) * sizeof(double);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(values);
    return output_.WriteAt(at, {bytes, static_cast<std::size_t>(block.rows) * sizeof(double)});
  }

  // Version 7.3: matio grows the variable along its rows.
  Status Append(std::size_t v, const double* values, std::int64_t rows) {
    std::size_t dims[2] = {static_cast<std::size_t>(rows), 1};
    const std::string name = NameOf(v);
    matvar_t* variable = Mat_VarCreate(name.c_str(), MAT_C_DOUBLE, MAT_T_DOUBLE, 2, dims, const_cast<double*>(values),
                                       MAT_F_DONT_COPY_DATA);
    if (variable == nullptr) return Failure();
    errno = 0;
    const int appended = Mat_VarWriteAppend(mat_, variable, MAT_COMPRESSION_NONE, 1);
    Mat_VarFree(variable);
    if (appended != MATIO_E_NO_ERROR) return Failure();
    return {};
  }

  Error Failure() const {
    const int error = errno;
    const Message reason = error != 0 ? SystemReason(error) : Msg(MessageId::LibraryGaveNoReason);
    return MakeError(ErrorKind::WriteFailed, Msg(MessageId::MatWriteFailed, DisplayPath(output_.target()), reason));
  }

  StagedOutputFile& output_;
  const ExportLayout& layout_;
  bool version73_;
  mat_t* mat_ = nullptr;
#ifdef MEMMERGE_WITH_HDF5
  hid_t file73_ = -1;  // version 7.3: the HDF5 file under mat_
#endif
  std::vector<std::string> names_;      // version 5: the variables placed, the time first
  std::vector<std::uint64_t> data_at_;  // version 5: where each one's values start
};

}  // namespace

Result<std::unique_ptr<SampleSink>> MakeMatSink(StagedOutputFile& output, const ExportLayout& layout,
                                                const SinkOptions& options) {
  auto sink = std::make_unique<MatSink>(output, layout, MatNeedsVersion73(layout.rows, options));
  if (auto opened = sink->Open(); !opened) return opened.error();
  return std::unique_ptr<SampleSink>(std::move(sink));
}

}  // namespace memmerge
