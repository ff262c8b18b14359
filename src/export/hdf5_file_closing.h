#pragma once

// Closing an HDF5 file whose last writes may fail, without leaving the library a file it
// crashes on at the process's exit.
//
// HDF5 1.10 leaves the identifier of a file whose close failed (a full disk, a file size
// limit while the last data goes out) registered with the file half torn down; its
// clean-up at exit closes it again and crashes. A dataset's close, unlike a file's, gives
// up its identifier whatever happens. So the file's identifier is closed while one of
// its datasets is still open, which the library answers by keeping the file until that
// dataset closes, and the dataset's close then closes the file, failure or not.

#include <hdf5.h>

namespace memmerge {

/// Keeps the library from tearing itself down at the process's exit; called before its
/// first use. After a file's failed close it still holds memory of that file that it
/// cannot free, and its clean-up at exit then loops and complains on standard error
/// ("infinite loop closing library"). Every file is flushed and closed before exit
/// anyway (FlushAndCloseFile); what is left is memory, which the system takes back.
void LeaveHdf5OpenAtExit();

/// Flushes file, then closes it (its identifier given up in every case) and last holder,
/// a dataset of the file that the caller keeps open for this and that this closes. With
/// holder -1 a small dataset is made to hold the file: only for a file that is being
/// given up, whose content no longer matters. close_file closes the identifier (H5Fclose,
/// or a library's own close of a file it opened). False when anything failed; errno then
/// holds the system's reason where there was one.
bool FlushAndCloseFile(hid_t file, hid_t holder, bool (*close_file)(void* context), void* context);

}  // namespace memmerge
