#!/usr/bin/python3
"""same_hdf5.py A.h5 B.h5: both files hold the same objects, each with the same type, shape,
values (to the bit) and attributes. Exit status 1 naming the first difference otherwise.

Two exports of one recording differ in their bytes only where HDF5 stamps each object with
the second it was written (its modification time); everything a reader sees must match.
"""
import sys

import h5py
import numpy


def described(value, file):
    """A value as its type and its bits, so that 0.1 and its neighbour or NaNs differ; a
    reference (a dimension scale's link) as the name of the object it points to, since its
    address is the file's own."""
    if isinstance(value, h5py.Reference):
        return ("reference", file[value].name if value else None)
    if isinstance(value, bytes):
        return ("bytes", value.decode(errors="replace"))
    array = numpy.asarray(value)
    if array.dtype.names:
        return (array.dtype.names, array.shape, [tuple(described(v[n], file) for n in array.dtype.names) for v in array.flat])
    if array.dtype.kind == "O":
        return ("objects", array.shape, [described(v, file) for v in array.flat])
    return (array.dtype.str, array.shape, array.tobytes())


def contents(path):
    found = {}

    def visit(name, item):
        entry = {"kind": type(item).__name__, "attributes": {k: described(v, file) for k, v in item.attrs.items()}}
        if isinstance(item, h5py.Dataset):
            entry["data"] = described(item[()], file)
        found[name] = entry

    with h5py.File(path, "r") as file:
        visit("/", file)
        file.visititems(visit)
    return found


def main():
    a, b = (contents(path) for path in sys.argv[1:3])
    if a.keys() != b.keys():
        print(f"objects differ: {sorted(a.keys() ^ b.keys())}", file=sys.stderr)
        return 1
    for name in a:
        for part in ("kind", "attributes", "data"):
            if a[name].get(part) != b[name].get(part):
                print(f"{name}: {part} differs", file=sys.stderr)
                return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
