#!/usr/bin/env python3
"""Runs nimbra-cli's file-reading commands over a table of hostile recordings and reports every run
that crashed, was killed by a signal, hung, or printed a sanitizer report. Build with
-DNIMBRA_SANITIZE=address,undefined for the sanitizer part of the check.

Usage: bench/hostile_files.py NIMBRA_CLI
"""
import os
import random
import struct
import subprocess
import sys
import tempfile

TOUCH_2D, RAW_ARRAY, TOUCH_3D, MESSAGE, GEOMETRY, SCREEN_SIZE = 1, 4, 16, 64, 80, 81


def frame(payload):
    length = len(payload)
    head = struct.pack(">HH", length, 0xFFFF - length)
    checksum = (sum(head) + sum(payload)) & 0xFFFF
    return b"\x01" + head + payload + struct.pack(">H", checksum) + b"\x04"


def record(kind, value, declared=None):
    return bytes([kind]) + struct.pack(">H", len(value) if declared is None else declared) + value


def geometry(width, columns, rows, *window):
    return record(GEOMETRY, bytes(v & 0xFF for v in (width, columns, rows) + window))


def array(samples, width):
    if width == 2:
        return record(RAW_ARRAY, b"".join(struct.pack(">H", s & 0xFFFF) for s in samples))
    return record(RAW_ARRAY, bytes(s & 0xFF for s in samples))


def hostile_files():
    rng = random.Random(19)
    biggest = 2040
    yield "empty", b""
    yield "random bytes", bytes(rng.getrandbits(8) for _ in range(200_000))
    yield "only start bytes", b"\x01" * 100_000
    yield "text", b"root:x:0:0:root:/root:/bin/bash\n" * 100
    yield "truncated frame", frame(geometry(2, 16, 10) + array(range(160), 2))[:-7]
    yield "oversize length", b"\x01\x08\x00\xf7\xff" + bytes(3000)
    yield "bad checksums", b"".join(frame(array(range(160), 2))[:-3] + b"\x00\x00\x04" for _ in range(50))
    yield "record longer than frame", frame(record(RAW_ARRAY, b"\x00" * 10, declared=0xFFFF))
    yield "zero geometry", frame(geometry(2, 0, 0)) + frame(array(range(100), 2))
    yield "largest geometry", frame(geometry(2, 255, 255, 255, 255, 255, 255)) + frame(array(range(1000), 2))
    yield "window past array", frame(geometry(2, 4, 4, 200, 200, 100, 100)) + frame(array(range(16), 2))
    yield "odd sample width", frame(geometry(7, 16, 10)) + frame(array(range(160), 1))
    yield "odd-length 2-byte block", frame(geometry(2, 16, 10)) + frame(record(RAW_ARRAY, b"\x12" * 301))
    yield "huge touch count", frame(record(TOUCH_2D, bytes([255, 0]) + b"\xff" * 40))
    yield "3-D touch, no points", frame(record(TOUCH_3D, bytes([10, 0])))
    yield "message without end", frame(record(MESSAGE, b"A" * biggest))
    yield "largest panel", frame(record(SCREEN_SIZE, b"\x00\xff\xff\xff\xff")) + frame(
        record(TOUCH_2D, bytes([1, 0]) + b"\xff\xff\xff\xff"))
    yield "geometry changes every frame", b"".join(
        frame(geometry(1 + i % 2, 1 + i % 40, 1 + i % 30) + array(range(rng.randrange(1, 600)), 1 + i % 2))
        for i in range(300))
    yield "unknown records", b"".join(frame(record(rng.randrange(256), bytes(rng.randrange(64)))) for _ in range(500))
    yield "records of every length", b"".join(
        frame(bytes(rng.getrandbits(8) for _ in range(rng.randrange(biggest)))) for _ in range(200))


def main():
    cli = os.path.abspath(sys.argv[1])
    failures = 0
    runs = 0
    with tempfile.TemporaryDirectory() as folder:
        good = os.path.join(folder, "good.dat")
        with open(good, "wb") as out:
            out.write(frame(geometry(2, 16, 10)) + b"".join(frame(array(range(i, i + 160), 2)) for i in range(20)))
        for name, content in hostile_files():
            path = os.path.join(folder, name.replace(" ", "-") + ".dat")
            with open(path, "wb") as out:
                out.write(content)
            commands = {
                "decode": ["decode", path, "--stats", "--quiet"],
                "export": ["export", path, "--csv", os.path.join(folder, "out.csv")],
                "noise": ["noise", path, "--touch", path, "--csv", os.path.join(folder, "noise.csv"),
                          "--png", os.path.join(folder, "noise.png")],
                "compare": ["compare", good, path, "--csv", os.path.join(folder, "compare.csv")],
            }
            for command, arguments in commands.items():
                runs += 1
                try:
                    done = subprocess.run([cli] + arguments, capture_output=True, timeout=300)
                except subprocess.TimeoutExpired:
                    print(f"HUNG   {command:8} {name}")
                    failures += 1
                    continue
                report = b"Sanitizer" in done.stderr or b"runtime error" in done.stderr
                if done.returncode < 0 or done.returncode > 3 or report:
                    failures += 1
                    print(f"FAILED {command:8} {name}: exit {done.returncode}")
                    print(done.stderr.decode(errors="replace")[-2000:])
                else:
                    print(f"ok     {command:8} {name}: exit {done.returncode}")
    print(f"{runs} runs, {failures} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
