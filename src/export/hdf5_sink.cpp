// HDF5: one dataset of doubles per channel and one of the times, each as long as the
// export, written a block at a time; the recording's information as attributes. The
// times are the channels' dimension scale, so that h5py (ds.dims[0]) and xarray find
// the time axis without being told; each dataset's unit is in "units", the name CF
// conventions and xarray look for, and in "unit".
#include <hdf5.h>
#include <hdf5_hl.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <utility>
#include <vector>

#include "base/file_io.h"
#include "base/platform/platform.h"
#include "base/system_reason.h"
#include "export/hdf5_file_closing.h"
#include "export/sample_sink.h"
#include "export/text_encoding.h"

namespace memmerge {
namespace {

// An identifier of the HDF5 library, closed with its own function.
class Hid {
 public:
  Hid() = default;
  Hid(hid_t id, herr_t (*close)(hid_t)) : id_(id), close_(close) {}
  Hid(Hid&& other) noexcept : id_(std::exchange(other.id_, -1)), close_(other.close_) {}
  Hid& operator=(Hid&& other) noexcept {
    if (this != &other) {
      Close();
      id_ = std::exchange(other.id_, -1);
      close_ = other.close_;
    }
    return *this;
  }
  Hid(const Hid&) = delete;
  Hid& operator=(const Hid&) = delete;
  ~Hid() { Close(); }

  hid_t get() const { return id_; }
  bool valid() const { return id_ >= 0; }
  /// Gives the identifier up to the caller, who closes it.
  hid_t Release() { return std::exchange(id_, -1); }
  /// Closes now; false when the library reports a failure (for a file: its last writes).
  bool Close() {
    if (id_ < 0) return true;
    const herr_t closed = close_(std::exchange(id_, -1));
    return closed >= 0;
  }

 private:
  hid_t id_ = -1;
  herr_t (*close_)(hid_t) = nullptr;
};

// Compressed datasets: 65536 doubles (512 KiB) a chunk, deflated at level 1 after the
// shuffle. Measured in bench/ (bench/results.md): level 4 took about 1.7 times the
// processor time for a file some 15 % smaller, and chunks of 8192 doubles nearly twice
// the time and twice the size.
constexpr hsize_t kChunkRows = 65536;
constexpr unsigned kDeflateLevel = 1;

class Hdf5Sink final : public SampleSink {
 public:
  Hdf5Sink(StagedOutputFile& output, const SinkOptions& options) : output_(output), compress_(options.compress) {}
  Hdf5Sink(const Hdf5Sink&) = delete;
  Hdf5Sink& operator=(const Hdf5Sink&) = delete;
  ~Hdf5Sink() override { (void)CloseAll(); }

  Status Open(const ExportLayout& layout) {
    LeaveHdf5OpenAtExit();
    // The library's own report goes to stderr, which the window does not have; its
    // failures come back as values and are named here.
    H5Eset_auto2(H5E_DEFAULT, nullptr, nullptr);
    if (compress_ && H5Zfilter_avail(H5Z_FILTER_DEFLATE) <= 0) {
      return MakeError(ErrorKind::Usage, Msg(MessageId::Hdf5CannotDeflate, DisplayPath(output_.target())));
    }
    if (auto shared = output_.ShareWithLibrary(); !shared) return shared;
    errno = 0;
    const std::string path = platform::Utf8Of(output_.staging_path());
    file_ = Hid(H5Fcreate(path.c_str(), H5F_ACC_TRUNC, H5P_DEFAULT, H5P_DEFAULT), &H5Fclose);
    if (!file_.valid()) return Failure();
    const hid_t root = file_.get();
    if (!StringAttribute(root, "model", layout.model) ||
        !StringAttribute(root, "start_date_time", layout.start_date_time) ||
        !StringAttribute(root, "time_per_div", layout.time_per_div) ||
        !NumberAttribute(root, "sampling_rate_hz", layout.sampling_rate_hz) ||
        !IntegerAttribute(root, "pretrigger_samples", layout.pretrigger_samples) ||
        !NumberAttribute(root, "counts_per_div", layout.counts_per_div) ||
        !StringAttribute(root, "source_file", layout.source_name) ||
        !IntegerAttribute(root, "first_sample", layout.first_sample) ||
        !IntegerAttribute(root, "samples", layout.rows)) {
      return Failure();
    }
    std::vector<std::string> names;
    for (const ExportColumn& column : layout.columns) names.push_back(column.name);
    if (!StringListAttribute(root, "channels", names)) return Failure();

    auto time = Dataset("time", layout.rows);
    if (!time.valid() || !UnitAttributes(time.get(), "s") || H5DSset_scale(time.get(), "time") < 0) {
      return Failure();
    }
    datasets_.push_back(std::move(time));
    for (const ExportColumn& column : layout.columns) {
      auto dataset = Dataset(column.name, layout.rows);
      const hid_t id = dataset.get();
      if (!dataset.valid() || !StringAttribute(id, "label", column.channel.label) ||
          !StringAttribute(id, "range_text", column.channel.range_text) || !UnitAttributes(id, column.channel.unit) ||
          !NumberAttribute(id, "range_per_div", column.channel.range_per_div) ||
          !NumberAttribute(id, "counts_per_div", layout.counts_per_div) ||
          H5DSattach_scale(id, datasets_.front().get(), 0) < 0) {
        return Failure();
      }
      datasets_.push_back(std::move(dataset));
    }
    return {};
  }

  Status Write(const RowBlock& block) override {
    const hsize_t count = static_cast<hsize_t>(block.rows);
    const hsize_t start = static_cast<hsize_t>(block.first_row);
    const Hid memory(H5Screate_simple(1, &count, nullptr), &H5Sclose);
    for (std::size_t d = 0; d < datasets_.size(); ++d) {
      const double* values = d == 0 ? block.time : block.values[d - 1];
      errno = 0;
      const Hid space(H5Dget_space(datasets_[d].get()), &H5Sclose);
      if (!memory.valid() || !space.valid() ||
          H5Sselect_hyperslab(space.get(), H5S_SELECT_SET, &start, nullptr, &count, nullptr) < 0 ||
          H5Dwrite(datasets_[d].get(), H5T_NATIVE_DOUBLE, memory.get(), space.get(), H5P_DEFAULT, values) < 0) {
        return Failure();
      }
    }
    return {};
  }

  Status Finish() override {
    errno = 0;
    if (!CloseAll()) return Failure();
    return {};
  }

 private:
  // Every dataset and the file, whatever fails, in the order that leaves the library
  // nothing open (FlushAndCloseFile), the last dataset holding the file; false when
  // anything failed.
  bool CloseAll() {
    if (!file_.valid()) {
      datasets_.clear();
      return true;
    }
    const hid_t holder = datasets_.empty() ? -1 : datasets_.back().Release();
    if (!datasets_.empty()) datasets_.pop_back();
    bool closed = true;
    for (Hid& dataset : datasets_) closed = dataset.Close() && closed;
    datasets_.clear();
    const auto close_file = [](void* file) { return static_cast<Hid*>(file)->Close(); };
    return FlushAndCloseFile(file_.get(), holder, close_file, &file_) && closed;
  }

  // A dataset of rows doubles, never filled before it is written: every element is
  // written once, in order. Contiguous; or, compressed, in chunks that the shuffle (each
  // byte of the doubles with its like) and deflate work on. A chunk is deflated and
  // written once complete; its rows come a block at a time, and a chunk that a block
  // leaves unfinished waits in the dataset's chunk cache (1 MiB by default) for the
  // next. So a chunk fits that cache: else it would be deflated, written, read back and
  // inflated at every block's end.
  Hid Dataset(const std::string& name, std::int64_t rows) {
    const hsize_t size = static_cast<hsize_t>(rows);
    const Hid space(H5Screate_simple(1, &size, nullptr), &H5Sclose);
    const Hid properties(H5Pcreate(H5P_DATASET_CREATE), &H5Pclose);
    if (!space.valid() || !properties.valid() || H5Pset_fill_time(properties.get(), H5D_FILL_TIME_NEVER) < 0) {
      return {};
    }
    if (compress_) {
      const hsize_t chunk = std::min<hsize_t>(size, kChunkRows);
      if (H5Pset_chunk(properties.get(), 1, &chunk) < 0 || H5Pset_shuffle(properties.get()) < 0 ||
          H5Pset_deflate(properties.get(), kDeflateLevel) < 0) {
        return {};
      }
    }
    return Hid(
        H5Dcreate2(file_.get(), name.c_str(), H5T_IEEE_F64LE, space.get(), H5P_DEFAULT, properties.get(), H5P_DEFAULT),
        &H5Dclose);
  }

  static bool Attribute(hid_t owner, const char* name, hid_t type, const void* value, hid_t stored_type) {
    const Hid space(H5Screate(H5S_SCALAR), &H5Sclose);
    if (!space.valid()) return false;
    const Hid attribute(H5Acreate2(owner, name, stored_type, space.get(), H5P_DEFAULT, H5P_DEFAULT), &H5Aclose);
    return attribute.valid() && H5Awrite(attribute.get(), type, value) >= 0;
  }

  static bool NumberAttribute(hid_t owner, const char* name, double value) {
    return Attribute(owner, name, H5T_NATIVE_DOUBLE, &value, H5T_IEEE_F64LE);
  }

  static bool IntegerAttribute(hid_t owner, const char* name, std::int64_t value) {
    return Attribute(owner, name, H5T_NATIVE_INT64, &value, H5T_STD_I64LE);
  }

  // Variable-length UTF-8, which h5py reads as str.
  static Hid StringType() {
    Hid type(H5Tcopy(H5T_C_S1), &H5Tclose);
    if (type.valid() && (H5Tset_size(type.get(), H5T_VARIABLE) < 0 || H5Tset_cset(type.get(), H5T_CSET_UTF8) < 0)) {
      return {};
    }
    return type;
  }

  static bool StringAttribute(hid_t owner, const char* name, const std::string& value) {
    const std::string text = ValidUtf8(value);
    const char* data = text.c_str();
    const Hid type = StringType();
    return type.valid() && Attribute(owner, name, type.get(), &data, type.get());
  }

  static bool UnitAttributes(hid_t owner, const std::string& unit) {
    return StringAttribute(owner, "units", unit) && StringAttribute(owner, "unit", unit);
  }

  static bool StringListAttribute(hid_t owner, const char* name, const std::vector<std::string>& values) {
    std::vector<std::string> texts;
    std::vector<const char*> data;
    for (const std::string& value : values) texts.push_back(ValidUtf8(value));
    for (const std::string& text : texts) data.push_back(text.c_str());
    const hsize_t count = data.size();
    const Hid type = StringType();
    const Hid space(H5Screate_simple(1, &count, nullptr), &H5Sclose);
    if (!type.valid() || !space.valid()) return false;
    const Hid attribute(H5Acreate2(owner, name, type.get(), space.get(), H5P_DEFAULT, H5P_DEFAULT), &H5Aclose);
    return attribute.valid() && H5Awrite(attribute.get(), type.get(), data.data()) >= 0;
  }

  // The library keeps the system's reason in errno when a write of its own failed; a
  // failure with none is the library's own.
  Error Failure() const {
    const int error = errno;
    const Message reason = error != 0 ? SystemReason(error) : Msg(MessageId::LibraryGaveNoReason);
    return MakeError(ErrorKind::WriteFailed, Msg(MessageId::Hdf5WriteFailed, DisplayPath(output_.target()), reason));
  }

  StagedOutputFile& output_;
  bool compress_;
  Hid file_;
  std::vector<Hid> datasets_;  // the time, then the columns
};

}  // namespace

Result<std::unique_ptr<SampleSink>> MakeHdf5Sink(StagedOutputFile& output, const ExportLayout& layout,
                                                 const SinkOptions& options) {
  auto sink = std::make_unique<Hdf5Sink>(output, options);
  if (auto opened = sink->Open(layout); !opened) return opened.error();
  return std::unique_ptr<SampleSink>(std::move(sink));
}

}  // namespace memmerge
