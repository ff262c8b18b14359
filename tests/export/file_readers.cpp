#include "file_readers.h"

#ifdef MEMMERGE_WITH_HDF5
#include <hdf5.h>

#include "base/platform/platform.h"
#endif
#ifdef MEMMERGE_WITH_MATIO
#include <matio.h>
#endif

namespace memmerge::testing {

namespace {

#ifdef MEMMERGE_WITH_HDF5
std::string StringAttribute(hid_t owner, const char* name) {
  const hid_t attribute = H5Aopen(owner, name, H5P_DEFAULT);
  const hid_t type = H5Aget_type(attribute);
  char* text = nullptr;
  std::string value;
  if (H5Aread(attribute, type, &text) >= 0 && text != nullptr) value = text;
  H5free_memory(text);
  H5Tclose(type);
  H5Aclose(attribute);
  return value;
}

double NumberAttribute(hid_t owner, const char* name) {
  const hid_t attribute = H5Aopen(owner, name, H5P_DEFAULT);
  double value = -1;
  H5Aread(attribute, H5T_NATIVE_DOUBLE, &value);
  H5Aclose(attribute);
  return value;
}

std::vector<std::string> StringListAttribute(hid_t owner, const char* name) {
  const hid_t attribute = H5Aopen(owner, name, H5P_DEFAULT);
  const hid_t type = H5Aget_type(attribute);
  const hid_t space = H5Aget_space(attribute);
  const auto count = static_cast<std::size_t>(H5Sget_simple_extent_npoints(space));
  std::vector<char*> texts(count, nullptr);
  std::vector<std::string> values;
  if (H5Aread(attribute, type, texts.data()) >= 0) {
    for (char* text : texts) values.emplace_back(text != nullptr ? text : "");
  }
  H5Dvlen_reclaim(type, space, H5P_DEFAULT, texts.data());
  H5Sclose(space);
  H5Tclose(type);
  H5Aclose(attribute);
  return values;
}

std::vector<double> Dataset(hid_t file, const std::string& name) {
  const hid_t dataset = H5Dopen2(file, name.c_str(), H5P_DEFAULT);
  if (dataset < 0) return {};
  const hid_t space = H5Dget_space(dataset);
  std::vector<double> values(static_cast<std::size_t>(H5Sget_simple_extent_npoints(space)));
  H5Dread(dataset, H5T_NATIVE_DOUBLE, H5S_ALL, H5S_ALL, H5P_DEFAULT, values.data());
  H5Sclose(space);
  H5Dclose(dataset);
  return values;
}
#endif

#ifdef MEMMERGE_WITH_MATIO
std::string Text(matvar_t* field) {
  if (field == nullptr || field->class_type != MAT_C_CHAR || field->data == nullptr) return "<no text>";
  std::string text;
  const std::size_t count = field->nbytes / field->data_size;
  for (std::size_t i = 0; i < count; ++i) {
    const unsigned code = field->data_size == 2 ? static_cast<const std::uint16_t*>(field->data)[i]
                                                : static_cast<const std::uint8_t*>(field->data)[i];
    // The tests' texts are ASCII but for the Σ of merged files' names.
    text += code < 0x80 ? std::string(1, static_cast<char>(code)) : code == 0x03A3 ? "Σ" : "?";
  }
  return text;
}

double Number(matvar_t* field) {
  if (field == nullptr || field->class_type != MAT_C_DOUBLE || field->data == nullptr) return -1;
  return *static_cast<const double*>(field->data);
}
#endif

}  // namespace

LibraryFile ReadHdf5File(const std::filesystem::path& path) {
  LibraryFile read;
#ifdef MEMMERGE_WITH_HDF5
  // HDF5 takes UTF-8 names on Windows too.
  const hid_t file = H5Fopen(platform::Utf8Of(path).c_str(), H5F_ACC_RDONLY, H5P_DEFAULT);
  if (file < 0) {
    read.failure = "H5Fopen failed";
    return read;
  }
  for (const char* name : {"model", "start_date_time", "time_per_div", "source_file"}) {
    read.texts[name] = StringAttribute(file, name);
  }
  for (const char* name : {"sampling_rate_hz", "pretrigger_samples", "counts_per_div", "first_sample", "samples"}) {
    read.numbers[name] = NumberAttribute(file, name);
  }
  read.channel_names = StringListAttribute(file, "channels");
  read.columns["time"] = Dataset(file, "time");
  for (const std::string& name : read.channel_names) {
    read.columns[name] = Dataset(file, name);
    const hid_t dataset = H5Dopen2(file, name.c_str(), H5P_DEFAULT);
    for (const char* attribute : {"label", "range_text", "unit"}) {
      read.texts[name + "/" + attribute] = StringAttribute(dataset, attribute);
    }
    for (const char* attribute : {"range_per_div", "counts_per_div"}) {
      read.numbers[name + "/" + attribute] = NumberAttribute(dataset, attribute);
    }
    H5Dclose(dataset);
  }
  const hid_t time = H5Dopen2(file, "time", H5P_DEFAULT);
  read.texts["time/unit"] = StringAttribute(time, "unit");
  H5Dclose(time);
  H5Fclose(file);
  read.read = true;
#else
  read.failure = "built without HDF5";
  (void)path;
#endif
  return read;
}

LibraryFile ReadMatFile(const std::filesystem::path& path) {
  LibraryFile read;
#ifdef MEMMERGE_WITH_MATIO
  mat_t* mat = Mat_Open(path.c_str(), MAT_ACC_RDONLY);
  if (mat == nullptr) {
    read.failure = "Mat_Open failed";
    return read;
  }
  matvar_t* info = Mat_VarRead(mat, "info");
  if (info == nullptr) {
    read.failure = "no info";
    Mat_Close(mat);
    return read;
  }
  for (const char* name : {"model", "start_date_time", "time_per_div", "source_file"}) {
    read.texts[name] = Text(Mat_VarGetStructFieldByName(info, name, 0));
  }
  for (const char* name : {"sampling_rate_hz", "pretrigger_samples", "counts_per_div", "first_sample", "samples"}) {
    read.numbers[name] = Number(Mat_VarGetStructFieldByName(info, name, 0));
  }
  matvar_t* channels = Mat_VarGetStructFieldByName(info, "channels", 0);
  const std::size_t count = channels != nullptr ? channels->dims[0] * channels->dims[1] : 0;
  for (std::size_t j = 0; j < count; ++j) {
    const std::string name = Text(Mat_VarGetStructFieldByName(channels, "name", j));
    read.channel_names.push_back(name);
    for (const char* field : {"label", "range_text", "unit"}) {
      read.texts[name + "/" + field] = Text(Mat_VarGetStructFieldByName(channels, field, j));
    }
    for (const char* field : {"range_per_div", "counts_per_div"}) {
      read.numbers[name + "/" + field] = Number(Mat_VarGetStructFieldByName(channels, field, j));
    }
  }
  Mat_VarFree(info);
  std::vector<std::string> names = read.channel_names;
  names.insert(names.begin(), "time");
  for (const std::string& name : names) {
    matvar_t* variable = Mat_VarRead(mat, name.c_str());
    if (variable == nullptr || variable->class_type != MAT_C_DOUBLE || variable->rank != 2 || variable->dims[1] != 1) {
      read.failure = name + ": not a column of doubles";
      Mat_VarFree(variable);
      Mat_Close(mat);
      return read;
    }
    const auto* values = static_cast<const double*>(variable->data);
    read.columns[name].assign(values, values + variable->dims[0]);
    Mat_VarFree(variable);
  }
  Mat_Close(mat);
  read.read = true;
#else
  read.failure = "built without matio";
  (void)path;
#endif
  return read;
}

}  // namespace memmerge::testing
