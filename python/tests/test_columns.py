"""read_pandas against read_records over random copybooks and random bytes:
the same records, and in each column, cell by cell, the value read_records
gives the field (a missing value where it gives None)."""

import decimal
import random

import pandas
import pytest

import zandor

PICTURES = ["PIC X({n})", "PIC 9({n})", "PIC S9({n})", "PIC S9({n})V9({m})", "PIC S9({n}) COMP-3",
            "PIC 9({n}) COMP-3", "PIC S9({n})V9({m}) COMP-3", "PIC S9(4) COMP", "PIC 9(9) COMP",
            "PIC S9(18) COMP", "PIC 9(18) COMP", "PIC S9(5)V99 COMP", "COMP-2", "PIC ZZ9.99",
            "PIC S9(3) SIGN LEADING SEPARATE", "PIC 9(3) BLANK WHEN ZERO"]

# Bytes that often make valid host numbers: packed digit pairs, signs, zoned digits.
USUAL = bytes([0x00, 0x01, 0x12, 0x45, 0x99, 0x0C, 0x1D, 0x3F, 0x40, 0x4B, 0x4E, 0x60,
               0xF0, 0xF3, 0xF9, 0xC1, 0xD5, 0xC4, 0xFF, 0x80])


def some_picture(rng):
    return rng.choice(PICTURES).format(n=rng.randrange(1, 20), m=rng.randrange(1, 4))


def some_copybook(rng):
    lines, names = ["       01  R."], []
    for i in range(rng.randrange(1, 6)):
        name = f"F{i}"
        shape = rng.randrange(4)
        if shape == 0:
            lines.append(f"           03  {name} OCCURS 2 {some_picture(rng)}.")
        elif shape == 1:
            lines += [f"           03  {name} OCCURS 2.", f"             05  {name}A {some_picture(rng)}.",
                      f"             05  {name}B {some_picture(rng)}."]
        else:
            lines.append(f"           03  {name} {some_picture(rng)}.")
        names.append(name)
    return "\n".join(lines) + "\n"


def some_bytes(rng, count):
    return bytes(rng.choice(USUAL) if rng.randrange(3) else rng.randrange(256) for _ in range(count))


def flat(record, suffix="", out=None):
    """A record of read_records by column name: NAME, NAME_1, NAME_1_2."""
    out = {} if out is None else out
    for key, value in record.items():
        if isinstance(value, dict):
            flat(value, suffix, out)
        elif isinstance(value, list):
            for i, element in enumerate(value, 1):
                if isinstance(element, dict):
                    flat(element, f"{suffix}_{i}", out)
                else:
                    out[f"{key}{suffix}_{i}"] = element
        else:
            out[key + suffix] = value
    return out


def same(cell, expected, dtype):
    if expected is None:
        return cell is None or cell is pandas.NA or (isinstance(cell, float) and cell != cell)
    if isinstance(expected, str):
        return isinstance(cell, str) and cell == expected
    if str(dtype) == "float64":
        return cell == float(expected)
    if str(dtype) in ("int64", "Int64"):
        return isinstance(expected, int) and cell == expected
    return type(cell) is type(expected) and cell == expected


@pytest.mark.parametrize("record_format", ["fixed", "rdw"])
def test_read_pandas_holds_what_read_records_gives(tmp_path, record_format):
    rng = random.Random(record_format)
    for round in range(40):
        copybook = tmp_path / f"R{round}.cpy"
        copybook.write_text(some_copybook(rng))
        length = zandor.layout_list(copybook).attrs["Satzlänge"]
        records = [some_bytes(rng, length if record_format == "fixed" or rng.randrange(3) else rng.randrange(1, length + 3))
                   for _ in range(rng.randrange(0, 40))]
        data = tmp_path / f"d{round}.bin"
        if record_format == "fixed":
            raw = b"".join(records)
            data.write_bytes(raw[:len(raw) - rng.randrange(min(len(raw), length))] if raw and rng.randrange(2) else raw)
        else:
            data.write_bytes(b"".join((len(r) + 4).to_bytes(2, "big") + b"\0\0" + r for r in records))
        options = dict(codepage=rng.choice(["cp273", "ascii"]), trim=rng.choice(["none", "left", "right", "both"]),
                       record_format=record_format)
        if rng.randrange(2):
            options["strict_sign"] = True
        before = data.read_bytes()
        expected = [flat(r) for r in zandor.read_records(data, copybook, **options)]
        for decimals in ("float", "decimal"):
            frame = zandor.read_pandas(data, copybook, decimals=decimals, **options)
            assert len(frame) == len(expected)
            for name in frame.columns:
                column = frame[name]
                for row, cell in enumerate(column):
                    wanted = expected[row].get(name)
                    assert same(cell, wanted, column.dtype), (copybook.read_text(), name, row, cell, wanted, column.dtype)
                if str(column.dtype) == "Int64":
                    assert column.isna().any()
        assert data.read_bytes() == before


def test_many_records_read_at_once_equal_small_ranges_read_one_after_another(tmp_path):
    # Enough records for the columns to be decoded on several threads.
    rng = random.Random(5)
    copybook = tmp_path / "R.cpy"
    copybook.write_text("       01  R.\n" + "".join(f"           03  F{i} {p}.\n" for i, p in enumerate(
        ["PIC X(3)", "PIC S9(5) COMP-3", "PIC S9(4)", "PIC S9(7)V99 COMP-3", "PIC 9(4) COMP", "PIC X(2)"])))
    length = zandor.layout_list(copybook).attrs["Satzlänge"]
    data = tmp_path / "many.bin"
    data.write_bytes(some_bytes(rng, length * 70000 + 5))
    whole = zandor.read_pandas(data, copybook)
    step = 5000 * length
    parts = [zandor.read_pandas(data, copybook, offset=at, length=step) for at in range(0, data.stat().st_size, step)]
    pandas.testing.assert_frame_equal(whole, pandas.concat(parts, ignore_index=True), check_dtype=False)
    pandas.testing.assert_frame_equal(whole, zandor.read_pandas(data, copybook, threads=1))
    assert len(whole) == 70001
    for wrong in (0, -2, "4", 1.5, True):
        with pytest.raises(zandor.Error):
            zandor.read_pandas(data, copybook, threads=wrong)
