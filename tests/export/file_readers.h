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
};

/// Reads an HDF5 file with the HDF5 library: its datasets and their attributes, the
/// root's attributes.
LibraryFile ReadHdf5File(const std::filesystem::path& path);

/// Reads a MATLAB file with matio: its double variables, and the fields of info and of
/// each element of info.channels (as "NAME/field").
LibraryFile ReadMatFile(const std::filesystem::path& path);

}  // namespace memmerge::testing
