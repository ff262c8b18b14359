/*
 * Reads exported HDF5 and MAT files back through the libraries into a LibraryFile that the tests
 * can compare against. Both readers collect the file-level texts and numbers, the channel names,
 * and a column of doubles for "time" and for each channel. Each also collects per-channel
 * metadata: the HDF5 reader adds the attached time scale and storage layout of every dataset, and
 * the MAT reader adds how each text is encoded. Each reader is compiled only when its library is
 * enabled; otherwise it sets a failure and leaves read false.
 */
#include "file_readers.h"

#include <cstdint>
#include <utility>

#ifdef MEMMERGE_WITH_HDF5
#include <hdf5.h>
#include <hdf5_hl.h>

#include "base/platform/platform.h"
#endif
#ifdef MEMMERGE_WITH_MATIO
#include <matio.h>
#endif

namespace memmerge::testing {

namespace {

#ifdef MEMMERGE_WITH_HDF5
std::string StringAttribute(hid_t owner, const char* name) {
  // When the attribute is missing, the open and read fail and the function returns an empty
  // string, so tests see an empty text rather than an error.
  const hid_t attribute = H5Aopen(owner, name, H5P_DEFAULT);
  const hid_t type = H5Aget_type(attribute);
  char* text = nullptr;
  std::string value;
  // Reading with the attribute's own type into a char pointer yields a string that the library
  // allocates; it is released with H5free_memory.
  if (H5Aread(attribute, type, &text) >= 0 && text != nullptr) value = text;
  H5free_memory(text);
  H5Tclose(type);
  H5Aclose(attribute);
  return value;
}

double NumberAttribute(hid_t owner, const char* name) {
  const hid_t attribute = H5Aopen(owner, name, H5P_DEFAULT);
  // Starts at -1, so an attribute that can't be opened or read comes back as -1.
  double value = -1;
  H5Aread(attribute, H5T_NATIVE_DOUBLE, &value);
  H5Aclose(attribute);
  return value;
}

std::vector<std::string> StringListAttribute(hid_t owner, const char* name) {
  const hid_t attribute = H5Aopen(owner, name, H5P_DEFAULT);
  const hid_t type = H5Aget_type(attribute);
  const hid_t space = H5Aget_space(attribute);
  // The number of strings is the number of points in the attribute's dataspace.
  const auto count = static_cast<std::size_t>(H5Sget_simple_extent_npoints(space));
  std::vector<char*> texts(count, nullptr);
  std::vector<std::string> values;
  if (H5Aread(attribute, type, texts.data()) >= 0) {
    for (char* text : texts) values.emplace_back(text != nullptr ? text : "");
  }
  // Frees every variable-length string the read allocated, which must happen before the dataspace
  // and type are closed.
  H5Dvlen_reclaim(type, space, H5P_DEFAULT, texts.data());
  H5Sclose(space);
  H5Tclose(type);
  H5Aclose(attribute);
  return values;
}

// The name of the first dimension scale attached to the dataset's dimension 0.
std::string AttachedScale(hid_t dataset) {
  std::string name;
  const auto named = [](hid_t, unsigned, hid_t scale, void* found) -> herr_t {
    char text[256] = {};
    // Names longer than 255 bytes are truncated to fit the buffer.
    if (H5DSget_scale_name(scale, text, sizeof text) < 0) return -1;
    *static_cast<std::string*>(found) = text;
    // A nonzero return ends the iteration, so only the first attached scale is recorded.
    return 1;  // the first is enough
  };
  if (H5DSget_num_scales(dataset, 0) > 0) H5DSiterate_scales(dataset, 0, nullptr, named, &name);
  return name;
}

std::string Storage(hid_t dataset) {
  const hid_t properties = H5Dget_create_plist(dataset);
  std::string storage;
  // Produces a summary such as "contiguous" or "chunked 4096, shuffle, deflate 6". Only the chunk
  // size of the first dimension is read.
  if (H5Pget_layout(properties) == H5D_CONTIGUOUS) {
    storage = "contiguous";
  } else if (H5Pget_layout(properties) == H5D_CHUNKED) {
    hsize_t chunk = 0;
    H5Pget_chunk(properties, 1, &chunk);
    storage = "chunked " + std::to_string(chunk);
    for (int f = 0; f < H5Pget_nfilters(properties); ++f) {
      unsigned flags = 0;
      std::size_t count = 4;
      unsigned values[4] = {};
      char name[64] = {};
      const H5Z_filter_t filter =
          H5Pget_filter2(properties, static_cast<unsigned>(f), &flags, &count, values, sizeof name, name, nullptr);
      if (filter == H5Z_FILTER_SHUFFLE) {
        storage += ", shuffle";
      } else if (filter == H5Z_FILTER_DEFLATE && count == 1) {
        storage += ", deflate " + std::to_string(values[0]);
      } else {
        storage += ", filter " + std::to_string(filter);
      }
    }
  } else {
    storage = "layout " + std::to_string(H5Pget_layout(properties));
  }
  H5Pclose(properties);
  return storage;
}

std::vector<double> Dataset(hid_t file, const std::string& name) {
  const hid_t dataset = H5Dopen2(file, name.c_str(), H5P_DEFAULT);
  // A missing dataset yields an empty vector. The read converts stored values to native doubles.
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
void AppendUtf8(std::string& out, char32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    // Two-byte form: Σ, U+03A3, becomes 0xCE 0xA3.
    out += {static_cast<char>(0xC0 | (code >> 6)), static_cast<char>(0x80 | (code & 0x3F))};
  } else if (code < 0x10000) {
    out += {static_cast<char>(0xE0 | (code >> 12)), static_cast<char>(0x80 | ((code >> 6) & 0x3F)),
            static_cast<char>(0x80 | (code & 0x3F))};
  } else {
    out += {static_cast<char>(0xF0 | (code >> 18)), static_cast<char>(0x80 | ((code >> 12) & 0x3F)),
            static_cast<char>(0x80 | ((code >> 6) & 0x3F)), static_cast<char>(0x80 | (code & 0x3F))};
  }
}

// UTF-16 words as UTF-8; a lone surrogate as "?", which no test expects.
std::string Utf8OfUtf16(const std::uint16_t* words, std::size_t count) {
  std::string text;
  for (std::size_t i = 0; i < count; ++i) {
    const char32_t word = words[i];
    // A high surrogate followed by a low one forms a single code point: 0xD83D 0xDE00 gives
    // 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
    if (word >= 0xD800 && word < 0xDC00 && i + 1 < count && words[i + 1] >= 0xDC00 && words[i + 1] < 0xE000) {
      AppendUtf8(text, 0x10000 + ((word - 0xD800) << 10) + (words[i + 1] - 0xDC00));
      ++i;
    } else {
      AppendUtf8(text, word >= 0xD800 && word < 0xE000 ? U'?' : word);
    }
  }
  return text;
}

std::size_t Characters(const std::string& utf8) {
  std::size_t count = 0;
  // Counts every byte that isn't a continuation byte (10xxxxxx), so "Σ" in two bytes counts as one
  // character.
  for (const char byte : utf8) count += (static_cast<unsigned char>(byte) & 0xC0) != 0x80;
  return count;
}

// A char variable's text and how it is kept. A reader takes the variable's length
// (its dimensions) as characters: UTF-16 words, or for UTF-8 whole characters, which
// scipy.io.loadmat requires to match what it decodes.
std::pair<std::string, std::string> Text(matvar_t* field) {
  // Problems come back as texts in angle brackets, so a comparison with an expected text fails and
  // shows the reason.
  if (field == nullptr || field->class_type != MAT_C_CHAR) return {"<no text>", ""};
  // The length is the product of both dimensions; other ranks count as 0.
  const std::size_t length = field->rank == 2 ? field->dims[0] * field->dims[1] : 0;
  if (field->data == nullptr) return {length == 0 ? "" : "<no data>", ""};
  if (field->data_type == MAT_T_UTF8) {
    const std::string text(static_cast<const char*>(field->data), field->nbytes);
    // For UTF-8 the dimensions must equal the character count, not the byte count.
    if (Characters(text) != length) return {"<length " + std::to_string(length) + " for " + text + ">", "utf-8"};
    return {text, "utf-8"};
  }
  if (field->data_type == MAT_T_UINT16 || field->data_type == MAT_T_UTF16) {
    // UTF-16 data holds two bytes per character, so the word count must match the dimensions.
    const std::size_t count = field->nbytes / 2;
    if (count != length) return {"<length " + std::to_string(length) + " for " + std::to_string(count) + ">", ""};
    return {Utf8OfUtf16(static_cast<const std::uint16_t*>(field->data), count), "utf-16"};
  }
  return {"<type " + std::to_string(field->data_type) + ">", std::to_string(field->data_type)};
}

double Number(matvar_t* field) {
  // Takes only the first element of a double field; any other field yields -1.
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
  // Missing attributes are stored as empty texts, and for numbers as -1 from NumberAttribute, so
  // every key is present for .at() in the tests.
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
    // Both "unit" and "units" are read, so tests can check which of the two attribute names a
    // dataset carries.
    for (const char* attribute : {"label", "range_text", "unit", "units"}) {
      read.texts[name + "/" + attribute] = StringAttribute(dataset, attribute);
    }
    for (const char* attribute : {"range_per_div", "counts_per_div"}) {
      read.numbers[name + "/" + attribute] = NumberAttribute(dataset, attribute);
    }
    read.time_axis[name] = AttachedScale(dataset);
    read.storage[name] = Storage(dataset);
    H5Dclose(dataset);
  }
  const hid_t time = H5Dopen2(file, "time", H5P_DEFAULT);
  read.texts["time/unit"] = StringAttribute(time, "unit");
  read.texts["time/units"] = StringAttribute(time, "units");
  // The time dataset is expected to be a dimension scale itself; its scale name is recorded, or
  // "not a scale".
  if (H5DSis_scale(time) > 0) {
    char name[256] = {};
    read.time_axis["time"] = H5DSget_scale_name(time, name, sizeof name) >= 0 ? name : "<no name>";
  } else {
    read.time_axis["time"] = "not a scale";
  }
  read.storage["time"] = Storage(time);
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
  // All metadata sits in the struct variable "info"; the columns are separate top-level variables
  // read afterwards.
  matvar_t* info = Mat_VarRead(mat, "info");
  if (info == nullptr) {
    read.failure = "no info";
    Mat_Close(mat);
    return read;
  }
  const auto text = [&](const std::string& key, matvar_t* field) {
    auto [value, type] = Text(field);
    read.texts[key] = value;
    read.text_types[key] = type;
    return value;
  };
  for (const char* name : {"model", "start_date_time", "time_per_div", "source_file"}) {
    text(name, Mat_VarGetStructFieldByName(info, name, 0));
  }
  for (const char* name : {"sampling_rate_hz", "pretrigger_samples", "counts_per_div", "first_sample", "samples"}) {
    read.numbers[name] = Number(Mat_VarGetStructFieldByName(info, name, 0));
  }
  matvar_t* channels = Mat_VarGetStructFieldByName(info, "channels", 0);
  // The product of both dimensions counts the elements of the channels struct array.
  const std::size_t count = channels != nullptr ? channels->dims[0] * channels->dims[1] : 0;
  for (std::size_t j = 0; j < count; ++j) {
    const std::string name =
        text("channels(" + std::to_string(j + 1) + ").name", Mat_VarGetStructFieldByName(channels, "name", j));
    read.channel_names.push_back(name);
    for (const char* field : {"label", "range_text", "unit"}) {
      text(name + "/" + field, Mat_VarGetStructFieldByName(channels, field, j));
    }
    for (const char* field : {"range_per_div", "counts_per_div"}) {
      read.numbers[name + "/" + field] = Number(Mat_VarGetStructFieldByName(channels, field, j));
    }
  }
  // Fields taken from info point into it, so they are used only before this free; the texts were
  // copied into strings.
  Mat_VarFree(info);
  std::vector<std::string> names = read.channel_names;
  // Time comes first, followed by the channels in the order the info struct lists them.
  names.insert(names.begin(), "time");
  for (const std::string& name : names) {
    matvar_t* variable = Mat_VarRead(mat, name.c_str());
    // Each column must be an n-by-1 double matrix. The first variable that isn't ends the read
    // with a failure and leaves read false.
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
