#include "export/hdf5_file_closing.h"

#include <cerrno>

namespace memmerge {
namespace {

hid_t ScratchDataset(hid_t file) {
  const hid_t space = H5Screate(H5S_SCALAR);
  if (space < 0) return -1;
  const hid_t dataset =
      H5Dcreate2(file, "memmerge_closing", H5T_NATIVE_CHAR, space, H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT);
  H5Sclose(space);
  return dataset;
}

}  // namespace

void LeaveHdf5OpenAtExit() {
  // Fails, changing nothing, once the library is in use: then the first call did it.
  (void)H5dont_atexit();
}

bool FlushAndCloseFile(hid_t file, hid_t holder, bool (*close_file)(void* context), void* context) {
  if (holder < 0) holder = ScratchDataset(file);
  bool closed = H5Fflush(file, H5F_SCOPE_LOCAL) >= 0;
  const int flush_error = errno;
  closed = close_file(context) && closed;
  if (holder >= 0) closed = H5Dclose(holder) >= 0 && closed;
  // The first failure's reason is the one to tell.
  if (flush_error != 0) errno = flush_error;
  return closed;
}

}  // namespace memmerge
