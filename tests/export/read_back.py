"""Reads back what export_tests wrote into DIR, as a user's script would, and compares
every value with the expected doubles exactly.

For each DIR/caseN.expected (little-endian doubles: the time, then each channel) with
its DIR/caseN.labels and DIR/caseN.source (the recording's file name): caseN.h5 and the
compressed caseN.z.h5 through h5py (and xarray, where it is installed), caseN.v5.mat
through scipy.io.loadmat with its defaults, caseN.v73.mat through h5py. Exit status 0
when all agree, 1 when any differs, 77 when numpy, h5py or scipy is missing.
"""
import pathlib
import sys

try:
    import h5py
    import numpy
    import scipy.io
except ImportError as missing:
    print(f"skipped: {missing.name} is not installed for {sys.executable}")
    sys.exit(77)

try:
    import xarray
except ImportError:
    xarray = None


def check_hdf5(path, names, labels, source, expected, failures):
    with h5py.File(path, "r") as h5:
        if list(h5.attrs["channels"]) != labels:
            failures.append(f"{path}: channels {list(h5.attrs['channels'])}")
        if h5.attrs["source_file"] != source:
            failures.append(f"{path}: source_file {h5.attrs['source_file']!r}")
        if h5["time"].attrs["units"] != "s" or h5["time"].attrs["unit"] != "s":
            failures.append(f"{path}: time units {dict(h5['time'].attrs)}")
        for row, name in enumerate(names):
            if not numpy.array_equal(h5[name][()], expected[row]):
                failures.append(f"{path}: {name} differs")
        for name in labels:
            dataset = h5[name]
            if dataset.attrs["units"] != dataset.attrs["unit"]:
                failures.append(f"{path}: {name} units {dataset.attrs['units']!r}")
            axis = dataset.dims[0]
            if len(axis) != 1 or axis[0].name != "/time":
                failures.append(f"{path}: {name} has no time axis: {list(axis.keys())}")
    if xarray is None:
        return
    try:
        data = xarray.open_dataset(path, engine="h5netcdf")
    except Exception as error:  # no engine installed beside xarray
        failures.append(f"{path}: xarray: {error}")
        return
    with data:
        for name in labels:
            if data[name].dims != ("time",) or data[name].attrs["units"] != data[name].attrs["unit"]:
                failures.append(f"{path}: xarray: {name} dims {data[name].dims}, attrs {data[name].attrs}")
        if not numpy.array_equal(data["time"].values, expected[0]):
            failures.append(f"{path}: xarray: time differs")


def main(directory):
    failures = []
    cases = sorted(directory.glob("case*.expected"))
    for expected_path in cases:
        stem = expected_path.with_suffix("")
        labels = stem.with_suffix(".labels").read_text().split()
        source = stem.with_suffix(".source").read_text(encoding="utf-8")
        expected = numpy.fromfile(expected_path, dtype="<f8").reshape(len(labels) + 1, -1)
        names = ["time"] + labels

        check_hdf5(f"{stem}.h5", names, labels, source, expected, failures)
        check_hdf5(f"{stem}.z.h5", names, labels, source, expected, failures)

        mat = scipy.io.loadmat(f"{stem}.v5.mat", simplify_cells=True)
        info = mat["info"]
        if info["source_file"] != source or info["samples"] != expected.shape[1]:
            failures.append(f"{stem}.v5.mat: info {info}")
        channels = info["channels"] if len(labels) > 1 else [info["channels"]]
        if [channel["name"] for channel in channels] != labels:
            failures.append(f"{stem}.v5.mat: channels {channels}")
        for row, name in enumerate(names):
            if mat[name].shape != (expected.shape[1],) or not numpy.array_equal(mat[name], expected[row]):
                failures.append(f"{stem}.v5.mat: {name} differs")

        # MATLAB 7.3 keeps a column of n rows as an HDF5 dataset of 1 x n, and a text
        # as its UTF-16 words.
        with h5py.File(f"{stem}.v73.mat", "r") as v73:
            for row, name in enumerate(names):
                if not numpy.array_equal(v73[name][()].reshape(-1), expected[row]):
                    failures.append(f"{stem}.v73.mat: {name} differs")
            text = v73["info"]["source_file"][()].astype("<u2").tobytes().decode("utf-16-le")
            if text != source:
                failures.append(f"{stem}.v73.mat: source_file {text!r}")

    for failure in failures:
        print(failure)
    checked = "" if xarray is not None else " (xarray not installed: not checked)"
    print(f"read back {len(cases)} recordings, {len(failures)} failures{checked}")
    return 1 if failures or not cases else 0


if __name__ == "__main__":
    sys.exit(main(pathlib.Path(sys.argv[1])))
