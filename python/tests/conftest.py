import os
import random
import subprocess

import pytest

COPYBOOK = """\
       01  DTAR020.
           03  DTAR020-KEYCODE-NO      PIC X(08).
           03  DTAR020-STORE-NO        PIC S9(03)   COMP-3.
           03  DTAR020-DATE            PIC S9(07)   COMP-3.
           03  DTAR020-DEPT-NO         PIC S9(03)   COMP-3.
           03  DTAR020-QTY-SOLD        PIC S9(9)    COMP-3.
           03  DTAR020-SALE-PRICE      PIC S9(9)V99 COMP-3.
"""
RECORD = 27

# Text and zoned digits only, so that no record holds a line end.
LINE_COPYBOOK = """\
       01  ZEILE.
           03  NAME       PIC X(04).
           03  MENGE      PIC S9(03).
           03  BETRAG     PIC 9(03)V9.
"""


def packed(value, digits):
    text = f"{abs(value):0{digits}d}" + ("d" if value < 0 else "c")
    return bytes.fromhex(text if len(text) % 2 == 0 else "0" + text)


def dtar_records(count, rng):
    """DTAR020-like records: 8 EBCDIC digits, five packed decimals."""
    out = []
    for _ in range(count):
        sign = -1 if rng.randrange(5) == 0 else 1
        out.append(bytes(0xF0 + rng.randrange(10) for _ in range(8))
                   + packed(rng.randrange(1000), 3) + packed(1000000 + rng.randrange(9000000), 7)
                   + packed(rng.randrange(1000), 3) + packed(sign * (1 + rng.randrange(100)), 9)
                   + packed(sign * rng.randrange(10**7), 11))
    return out


def line_records(count, rng):
    letters = bytes(range(0xC1, 0xCA)) + bytes(range(0xF0, 0xFA)) + b"\x40"
    out = []
    for _ in range(count):
        zoned = bytes(0xF0 + rng.randrange(10) for _ in range(3))
        zoned = zoned[:2] + bytes([(0xD0 if rng.randrange(2) else 0xC0) | (zoned[2] & 0x0F)])
        out.append(bytes(rng.choice(letters) for _ in range(4)) + zoned
                   + bytes(0xF0 + rng.randrange(10) for _ in range(4)))
    return out


def rdw(record):
    return (len(record) + 4).to_bytes(2, "big") + b"\0\0" + record


def framed(records, record_format, rng):
    """The records in the file form: fixed, rdw, bdw (random blocks) or lines."""
    if record_format == "fixed":
        return b"".join(records)
    if record_format == "rdw":
        return b"".join(map(rdw, records))
    if record_format == "lines":
        return b"".join(r + b"\n" for r in records)
    out, at = b"", 0
    while at < len(records):
        take = rng.randrange(1, 6)
        body = b"".join(map(rdw, records[at:at + take]))
        out += (len(body) + 4).to_bytes(2, "big") + b"\0\0" + body
        at += take
    return out


FORMAT_FLAGS = {"fixed": [], "rdw": ["--rdw"], "bdw": ["--bdw"], "lines": ["--variable", "lf"]}


def sample(record_format, count, seed, tmp_path):
    """A data file of count records and its copybook."""
    rng = random.Random(seed)
    lines = record_format == "lines"
    copybook = tmp_path / ("ZEILE.cpy" if lines else "DTAR020.cpy")
    copybook.write_text(LINE_COPYBOOK if lines else COPYBOOK)
    data = tmp_path / f"data-{record_format}-{seed}.bin"
    records = (line_records if lines else dtar_records)(count, rng)
    data.write_bytes(framed(records, record_format, rng))
    return data, copybook


@pytest.fixture
def zandor_convert():
    program = os.environ.get("ZANDOR_CONVERT")
    if not program:
        pytest.skip("ZANDOR_CONVERT names no zandor-convert")

    def run(*arguments, check=True):
        done = subprocess.run([program, *map(str, arguments)], capture_output=True, stdin=subprocess.DEVNULL)
        if check and done.returncode != 0:
            raise AssertionError(done.stderr.decode())
        return done
    return run
