"""Reads back what export_tests wrote into DIR, as a user's script would, and compares
every value with the expected doubles exactly.

For each DIR/caseN.expected (little-endian doubles: the time, then each channel) with
its DIR/caseN.labels: caseN.h5 through h5py, caseN.v5.mat through scipy.io.loadmat,
caseN.v73.mat through h5py. Exit status 0 when all agree, 1 when any differs, 77 when
numpy, h5py or scipy is missing.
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


def main(directory):
    failures = []
    cases = sorted(directory.glob("case*.expected"))
    for expected_path in cases:
        stem = expected_path.with_suffix("")
        labels = stem.with_suffix(".labels").read_text().split()
        expected = numpy.fromfile(expected_path, dtype="<f8").reshape(len(labels) + 1, -1)
        names = ["time"] + labels

        with h5py.File(f"{stem}.h5", "r") as h5:
            if list(h5.attrs["channels"]) != labels:
                failures.append(f"{stem}.h5: channels {list(h5.attrs['channels'])}")
            if h5["time"].attrs["unit"] != "s":
                failures.append(f"{stem}.h5: time unit {h5['time'].attrs['unit']!r}")
            for row, name in enumerate(names):
                if not numpy.array_equal(h5[name][()], expected[row]):
                    failures.append(f"{stem}.h5: {name} differs")

        mat = scipy.io.loadmat(f"{stem}.v5.mat", simplify_cells=True)
        info = mat["info"]
        if not info["model"] or info["samples"] != expected.shape[1]:
            failures.append(f"{stem}.v5.mat: info {info}")
        for row, name in enumerate(names):
            if mat[name].shape != (expected.shape[1],) or not numpy.array_equal(mat[name], expected[row]):
                failures.append(f"{stem}.v5.mat: {name} differs")

        # MATLAB 7.3 keeps a column of n rows as an HDF5 dataset of 1 x n.
        with h5py.File(f"{stem}.v73.mat", "r") as v73:
            for row, name in enumerate(names):
                if not numpy.array_equal(v73[name][()].reshape(-1), expected[row]):
                    failures.append(f"{stem}.v73.mat: {name} differs")

    for failure in failures:
        print(failure)
    print(f"read back {len(cases)} recordings, {len(failures)} failures")
    return 1 if failures or not cases else 0


if __name__ == "__main__":
    sys.exit(main(pathlib.Path(sys.argv[1])))
