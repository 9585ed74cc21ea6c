#!/usr/bin/env python3
"""Reads the NDJSON of nimbra-cli decode --json and export --format ndjson with Python's json module and
the README's numpy lines, for a recording of known values with its time index.

Usage: ndjson_python_check.py NIMBRA_CLI
"""
import json
import os
import struct
import subprocess
import sys
import tempfile

import numpy as np


def record(kind, value):
    return bytes([kind]) + struct.pack(">H", len(value)) + value


def frame(payload):
    length = struct.pack(">H", len(payload))
    complement = bytes(~b & 0xFF for b in length)
    checksum = (sum(length) + sum(complement) + sum(payload)) & 0xFFFF
    return b"\x01" + length + complement + payload + struct.pack(">H", checksum) + b"\x04"


def geometry(width, columns, rows):
    return record(80, bytes([width, columns, rows]))


def samples(values):
    return record(4, b"".join(struct.pack(">h", v) for v in values))


def touches(points):
    value = bytes([len(points), 0]) + b"".join(struct.pack(">HHH", x, y, z) for x, y, z in points)
    return record(16, value)


def main():
    cli = sys.argv[1]
    # Three frames of a 3 x 2 array: one with samples and two fingers, a message, one with samples only.
    frames = [
        frame(geometry(2, 3, 2) + samples([1, -2, 3, 400, 500, 32767]) + touches([(10, 20, 30), (40, 50, 60)])),
        frame(record(64, b"hello\x00")),
        frame(samples([7, 8, 9, -10, -11, -12])),
    ]
    times = [0, 23000, 46001]
    with tempfile.TemporaryDirectory() as folder:
        recording = os.path.join(folder, "run.dat")
        index = b"NIMBRIDX" + struct.pack("<I", 1)
        offset = 0
        for data, time in zip(frames, times):
            index += struct.pack("<QQ", offset, time)
            offset += len(data)
        with open(recording, "wb") as out:
            out.write(b"".join(frames))
        with open(recording + ".idx", "wb") as out:
            out.write(index)

        decoded = subprocess.run([cli, "decode", recording, "--json"], capture_output=True, check=True).stdout
        exported = subprocess.run([cli, "export", recording, "--format", "ndjson", "--out", "-"],
                                  capture_output=True, check=True).stdout
        assert decoded == exported, (decoded, exported)

        lines = [json.loads(line) for line in decoded.decode().splitlines()]
        assert [line["seq"] for line in lines] == [1, 3], lines
        assert [line["time_us"] for line in lines] == [0, 46001], lines
        for line in lines:
            assert (line["sample_width"], line["columns"], line["rows"]) == (2, 3, 2), line
            assert (line["window_columns"], line["window_rows"]) == (3, 2), line
        assert lines[0]["touches"] == [{"id": 0, "x": 10, "y": 20, "z": 30}, {"id": 1, "x": 40, "y": 50, "z": 60}]
        assert lines[1]["touches"] is None

        # The README's example, word for word but for the file's name.
        ndjson = os.path.join(folder, "run.ndjson")
        with open(ndjson, "wb") as out:
            out.write(decoded)
        frames = [json.loads(line) for line in open(ndjson)]
        cells = np.array([f["cells"] for f in frames if f["cells"] is not None])

        expected = np.array([[[1, -2, 3], [400, 500, 32767]], [[7, 8, 9], [-10, -11, -12]]])
        assert cells.shape == (2, 2, 3), cells.shape
        assert (cells == expected).all(), cells
    print("the NDJSON reads back in Python and numpy")


if __name__ == "__main__":
    main()
