#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace memmerge::testing {

/// A file written by an export, read back through its format's own library: every
/// variable or dataset of doubles by name, and the recording's information as texts
/// and numbers by name ("model", "ch3/unit").
struct LibraryFile {
  bool read = false;
  std::string failure;  // why not
  std::map<std::string, std::vector<double>> columns;
  std::map<std::string, std::string> texts;
  std::map<std::string, double> numbers;
  std::vector<std::string> channel_names;  // in the order written
  /// HDF5: per dataset, the name of the dimension scale attached to its dimension 0
  /// ("" for none; the time's own entry tells whether it is a scale itself, "time" or
  /// "not a scale"), and how it is stored: "contiguous", or "chunked N" and its
  /// filters in order ("chunked 32768, shuffle, deflate 4").
  std::map<std::string, std::string> time_axis;
  std::map<std::string, std::string> storage;
  /// MAT: how each text is kept ("utf-8", "utf-16" or the matio type) by key as in texts.
  std::map<std::string, std::string> text_types;
};

/// Reads an HDF5 file with the HDF5 library: its datasets, their attributes (texts
/// "NAME/unit", "NAME/units", ...), dimension scales and storage, the root's attributes.
LibraryFile ReadHdf5File(const std::filesystem::path& path);

/// Reads a MATLAB file with matio: its double variables, and the fields of info and of
/// each element of info.channels (as "NAME/field"); texts decoded from UTF-8 or UTF-16
/// as stored, a length that does not match the characters read as "<length ...>".
LibraryFile ReadMatFile(const std::filesystem::path& path);

}  // namespace memmerge::testing
