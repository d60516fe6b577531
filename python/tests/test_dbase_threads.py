"""A dBase table through zandor.convert, and reads from several Python
threads at once."""

import concurrent.futures
import os
import random

import pandas
import pytest

import zandor
from conftest import sample


def dbase_table(fields, records):
    """A dBase III table: fields as (name, type, width, decimals), records as
    (deleted, values)."""
    length = 1 + sum(width for _, _, width, _ in fields)
    header_length = 32 + 32 * len(fields) + 1
    out = bytes([3, 126, 12, 25]) + len(records).to_bytes(4, "little") + header_length.to_bytes(2, "little") \
        + length.to_bytes(2, "little") + bytes(20)
    for name, kind, width, decimals in fields:
        out += name.encode().ljust(11, b"\0") + kind.encode() + bytes(4) + bytes([width, decimals]) + bytes(14)
    out += b"\r"
    for deleted, values in records:
        out += b"*" if deleted else b" "
        for (_, kind, width, _), value in zip(fields, values):
            text = value.encode("cp850")
            out += text.rjust(width) if kind == "N" else text.ljust(width)
    return out + b"\x1a"


@pytest.mark.parametrize("settings,flags", [({}, []), ({"number": True}, ["--number"]),
                                            ({"drop_deleted": True}, ["--drop-deleted"])])
def test_convert_of_a_dbase_table_is_the_command_lines(tmp_path, zandor_convert, settings, flags):
    rng = random.Random(str(flags))
    fields = [("NAME", "C", 8, 0), ("MENGE", "N", 5, 0), ("PREIS", "N", 8, 2), ("AKTIV", "L", 1, 0)]
    records = [(rng.randrange(4) == 0, ["".join(rng.choice("abcäöüßXY ") for _ in range(rng.randrange(9))),
                                        str(rng.randrange(-999, 9999)), f"{rng.randrange(-9999, 99999) / 100:.2f}",
                                        rng.choice("TFYN?")])
               for _ in range(rng.randrange(5, 40))]
    table = dbase_table(fields, records)
    for where in ("py", "cli"):
        (tmp_path / where).mkdir()
        (tmp_path / where / "KUNDEN.dbf").write_bytes(table)
    result = zandor.convert(tmp_path / "py" / "KUNDEN.dbf", tmp_path / "py" / "KUNDEN.txt", **settings)
    zandor_convert(*flags, "-o", tmp_path / "cli" / "KUNDEN.txt", tmp_path / "cli" / "KUNDEN.dbf")
    names = sorted(os.listdir(tmp_path / "cli"))
    assert sorted(os.listdir(tmp_path / "py")) == names and "KUNDEN.txt" in names
    for name in names:
        assert (tmp_path / "py" / name).read_bytes() == (tmp_path / "cli" / name).read_bytes(), name
    assert result["dbase"]
    kept = [r for r in records if not (settings.get("drop_deleted") and r[0])]
    assert result["records"] == len(records)
    assert (tmp_path / "py" / "KUNDEN.txt").read_bytes().count(b"\r\n") == len(kept)
    assert (tmp_path / "py" / "KUNDEN.dbf").read_bytes() == table


def test_reads_from_several_threads_equal_the_serial_ones(tmp_path):
    files = [sample(form, 3000 + 500 * n, n, tmp_path) for n, form in enumerate(["fixed", "rdw", "bdw", "lines"] * 2)]
    serial = [zandor.read_pandas(data, copybook, record_format=data.name.split("-")[1]) for data, copybook in files]
    serial_records = [list(zandor.read_records(data, copybook, record_format=data.name.split("-")[1]))
                      for data, copybook in files[:4]]

    def read(n):
        data, copybook = files[n % len(files)]
        return zandor.read_pandas(data, copybook, record_format=data.name.split("-")[1])

    def records(n):
        data, copybook = files[n]
        return list(zandor.read_records(data, copybook, record_format=data.name.split("-")[1]))

    with concurrent.futures.ThreadPoolExecutor(max_workers=6) as pool:
        frames = list(pool.map(read, range(3 * len(files))))
        together = list(pool.map(records, range(4)))
    for n, frame in enumerate(frames):
        pandas.testing.assert_frame_equal(frame, serial[n % len(files)])
    assert together == serial_records
