#!/usr/bin/env python3
"""bench_python: DTAR020-like host records (27 bytes: 8 EBCDIC digits, five
packed decimals, the record form of bench_layout) read by zandor.read_pandas,
by a plain Python decoder as users write it (struct and int.from_bytes over
the packed nibbles) on a slice, scaled, and by zandor.dask.read_records on
1, 2 and 4 worker processes.  Prints the ratios against their bars.  The
input repeats a 32 MiB block; read_pandas is timed on up to 256 MiB of
records all distinct as well, to show that it does not depend on that.

Usage: PYTHONPATH=build/python /usr/bin/python3 bench/bench_python.py [MiB]
"""

import decimal
import os
import struct
import sys
import tempfile
import time

import numpy
import pandas

import zandor
import zandor.dask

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
MIB = 1 << 20


def packed(values, digits):
    """Packed decimals of the values, digits odd: one byte per two nibbles."""
    magnitude = numpy.abs(values)
    nibbles = [(magnitude // 10 ** k) % 10 for k in range(digits - 1, -1, -1)]
    nibbles.append(numpy.where(values < 0, 0xD, 0xC))
    nibbles = numpy.stack(nibbles, axis=1).astype(numpy.uint8)
    return (nibbles[:, 0::2] << 4) | nibbles[:, 1::2]


def records(count, rng):
    negative = rng.integers(0, 5, count) == 0
    sign = numpy.where(negative, -1, 1)
    return numpy.concatenate([
        (0xF0 + rng.integers(0, 10, (count, 8))).astype(numpy.uint8),
        packed(rng.integers(0, 1000, count), 3),
        packed(1000000 + rng.integers(0, 9000000, count), 7),
        packed(rng.integers(0, 1000, count), 3),
        packed(sign * (1 + rng.integers(0, 100, count)), 9),
        packed(sign * rng.integers(0, 10 ** 7, count), 11)], axis=1).tobytes()


def write_input(path, size):
    """size bytes of records: a 32 MiB block of random records, repeated.
    Nothing read_pandas does gains from the repetition: write_distinct's file
    of records all drawn anew is read beside it for the check."""
    block = records(32 * MIB // RECORD, numpy.random.default_rng(20))
    with open(path, "wb") as out:
        written = 0
        while written + len(block) <= size:
            out.write(block)
            written += len(block)
        rest = (size - written) // RECORD * RECORD
        out.write(block[:rest])


def write_distinct(path, size):
    """size bytes of records, each drawn anew."""
    rng = numpy.random.default_rng(21)
    with open(path, "wb") as out:
        left = size // RECORD
        while left:
            count = min(left, 32 * MIB // RECORD)
            out.write(records(count, rng))
            left -= count


def unpack(field, scale):
    """A packed decimal as users decode it: the nibbles of int.from_bytes."""
    number = int.from_bytes(field, "big")
    negative = number & 0xF in (0xB, 0xD)
    number >>= 4
    value, weight = 0, 1
    while number:
        value += (number & 0xF) * weight
        weight *= 10
        number >>= 4
    value = -value if negative else value
    return decimal.Decimal(value).scaleb(-scale) if scale else value


def plain_python(path, size):
    layout = struct.Struct(">8s2s4s2s5s6s")
    rows = []
    with open(path, "rb") as data:
        raw = data.read(size)
    for key, store, date, dept, qty, price in layout.iter_unpack(raw[:len(raw) // RECORD * RECORD]):
        rows.append((key.decode("cp273"), unpack(store, 0), unpack(date, 0), unpack(dept, 0),
                     unpack(qty, 0), unpack(price, 2)))
    return pandas.DataFrame(rows)


def timed(work):
    start = time.perf_counter()
    result = work()
    return time.perf_counter() - start, result


def read_pandas_all(path, copybook, size):
    rows, step = 0, 64 * MIB // RECORD * RECORD
    for offset in range(0, size, step):
        rows += len(zandor.read_pandas(path, copybook, offset=offset, length=step))
    return rows


def dask_rows(path, copybook, workers):
    import distributed
    with distributed.LocalCluster(n_workers=workers, processes=True, threads_per_worker=1, host="127.0.0.1",
                                  dashboard_address=None) as cluster, distributed.Client(cluster):
        frame = zandor.dask.read_records(path, copybook, blocksize="64MiB")
        return timed(lambda: int(frame.map_partitions(len).compute().sum()))


def main():
    size = (int(sys.argv[1]) if len(sys.argv) > 1 else 1024) * MIB // RECORD * RECORD
    with tempfile.TemporaryDirectory(prefix="bench-python-") as scratch:
        path, copybook = os.path.join(scratch, "dtar020.bin"), os.path.join(scratch, "DTAR020.cpy")
        with open(copybook, "w") as out:
            out.write(COPYBOOK)
        write_input(path, size)
        print(f"input: {size / MIB:.0f} MiB, {size // RECORD} records of {RECORD} bytes")

        seconds, rows = timed(lambda: read_pandas_all(path, copybook, size))
        assert rows == size // RECORD
        pandas_rate = size / MIB / seconds
        print(f"read_pandas:          {seconds:8.2f} s  {pandas_rate:8.1f} MiB/s")

        distinct, distinct_size = os.path.join(scratch, "distinct.bin"), min(size, 256 * MIB // RECORD * RECORD)
        write_distinct(distinct, distinct_size)
        seconds, rows = timed(lambda: read_pandas_all(distinct, copybook, distinct_size))
        assert rows == distinct_size // RECORD
        print(f"read_pandas, records all distinct ({distinct_size / MIB:.0f} MiB): {seconds:8.2f} s"
              f"  {distinct_size / MIB / seconds:8.1f} MiB/s")
        os.remove(distinct)

        sliced = min(size, 32 * MIB // RECORD * RECORD)
        seconds, frame = timed(lambda: plain_python(path, sliced))
        check = zandor.read_pandas(path, copybook, length=sliced, decimals="decimal")
        assert frame.values.tolist() == check.values.tolist(), "the plain decoder reads other values"
        python_rate = sliced / MIB / seconds
        print(f"plain Python (slice): {seconds:8.2f} s  {python_rate:8.2f} MiB/s"
              f"  (1 GiB scaled: {1024 / python_rate:.0f} s)")

        dask_rates = {}
        for workers in (1, 2, 4):
            seconds, rows = dask_rows(path, copybook, workers)
            assert rows == size // RECORD
            dask_rates[workers] = size / MIB / seconds
            print(f"dask, {workers} worker(s):     {seconds:8.2f} s  {dask_rates[workers]:8.1f} MiB/s")

        ratio = pandas_rate / python_rate
        scaling = dask_rates[4] / dask_rates[1]
        print(f"read_pandas / plain Python: {ratio:.1f}x (bar 50x) {'ok' if ratio >= 50 else 'BELOW BAR'}")
        print(f"dask 4 workers / 1 worker: {scaling:.2f}x (bar 2.5x) {'ok' if scaling >= 2.5 else 'BELOW BAR'}")


if __name__ == "__main__":
    main()
