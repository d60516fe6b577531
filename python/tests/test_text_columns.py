"""The str columns of read_pandas against a plain model: each text field's
bytes decoded by Python's codec of the host code page and trimmed of blanks
and NULs as asked, over random layouts, records, code pages and trims; texts
of ASCII alone beside texts with umlauts, euro signs and bytes of any value,
fields empty after the trim, and invalid numbers beside them. Enough records
for several pieces on several threads equal the serial read and small ranges."""

import random

import pandas
import pytest

import zandor

# EBCDIC letters, digits and blanks (ASCII once decoded), and what is not:
# umlauts and sharp s of cp273, the euro sign of cp1140, NUL.
PLAIN = bytes(range(0xC1, 0xCA)) + bytes(range(0xF0, 0xFA)) + b"\x40\x40\x4b\x60"
OTHER = b"\x4a\x5a\x6a\xa1\xc0\xd0\xe0\x9f\x00"
CODEPAGES = ["cp273", "cp500", "cp1140", "cp037"]
TRIMS = {"none": lambda t: t, "left": lambda t: t.lstrip(" \0"), "right": lambda t: t.rstrip(" \0"),
         "both": lambda t: t.strip(" \0")}


def some_layout(rng):
    """Fields as (name, width, text): texts of 1 to 12 bytes, packed numbers between."""
    fields = []
    for i in range(rng.randrange(1, 6)):
        if rng.randrange(3):
            fields.append((f"T{i}", rng.randrange(1, 13), True))
        else:
            fields.append((f"N{i}", rng.randrange(1, 6), False))
    if not any(text for _, _, text in fields):
        fields.append(("T9", 8, True))
    return fields


def copybook_of(fields):
    lines = ["       01  R."]
    for name, width, text in fields:
        picture = f"PIC X({width})" if text else f"PIC S9({2 * width - 1}) COMP-3"
        lines.append(f"           03  {name} {picture}.")
    return "\n".join(lines) + "\n"


def some_text(rng, width, other):
    """A field: blank or NUL throughout now and then, else plain bytes with
    others at the rate other, padded on either side."""
    shape = rng.randrange(8)
    if shape == 0:
        return bytes([rng.choice(b"\x40\x00")]) * width
    if shape == 1:
        return bytes(rng.randrange(256) for _ in range(width))
    body = bytes(rng.choice(OTHER) if rng.random() < other else rng.choice(PLAIN) for _ in range(width))
    pad = rng.randrange(width + 1)
    return (b"\x40" * pad + body[pad:]) if rng.randrange(2) else (body[:width - pad] + b"\x40" * pad)


def some_number(rng, width):
    if rng.randrange(4) == 0:
        return bytes(rng.randrange(256) for _ in range(width))  # mostly invalid
    digits = "".join(rng.choice("0123456789") for _ in range(2 * width - 1))
    return bytes.fromhex(digits + rng.choice("cdf"))


def some_records(rng, fields, count):
    # Texts of ASCII alone in the first records, others later: runs of both kinds.
    other = rng.choice([0.0, 0.02, 0.3])
    return [b"".join(some_text(rng, width, other if row > count // 2 else 0.0) if text else some_number(rng, width)
                     for _, width, text in fields)
            for row in range(count)]


def decoded(field, codepage):
    text = field.decode(codepage)
    # The program reads cp273's 0xBC as IBM's table has it, a macron; Python's codec an overline.
    return text.replace("\u203e", "\u00af") if codepage == "cp273" else text


def model_texts(fields, records, codepage, trim):
    """Per text field, the str of each record."""
    columns, at = {}, 0
    for name, width, text in fields:
        if text:
            columns[name] = [TRIMS[trim](decoded(r[at:at + width], codepage)) for r in records]
        at += width
    return columns


def check_texts(frame, fields, records, codepage, trim):
    assert len(frame) == len(records)
    for name, expected in model_texts(fields, records, codepage, trim).items():
        column = frame[name]
        assert column.dtype == object
        cells = column.tolist()
        assert all(type(cell) is str for cell in cells), name
        assert cells == expected, name


CASES = [  # (records, threads, read in ranges too)
    (0, 4, False), (1, 4, False), (7, 1, True), (40, 4, True), (300, 2, True), (20000, 4, True), (70000, 3, False)]


@pytest.mark.parametrize("count,threads,ranges", CASES)
def test_text_columns_are_the_codecs_texts_trimmed(tmp_path, count, threads, ranges):
    rng = random.Random(count * 10 + threads)
    for round in range(6 if count < 1000 else 2):
        fields = some_layout(rng)
        copybook = tmp_path / f"R{round}.cpy"
        copybook.write_text(copybook_of(fields))
        records = some_records(rng, fields, count)
        data = tmp_path / f"d{round}.bin"
        data.write_bytes(b"".join(records))
        codepage, trim = rng.choice(CODEPAGES), rng.choice(list(TRIMS))
        frame = zandor.read_pandas(data, copybook, codepage=codepage, trim=trim, threads=threads)
        check_texts(frame, fields, records, codepage, trim)
        if count < 1000:  # the numbers beside, invalid ones missing, as read_records gives them
            expected = list(zandor.read_records(data, copybook, codepage=codepage, trim=trim))
            for name, _, text in fields:
                if not text:
                    assert [None if pandas.isna(v) else v for v in frame[name]] == [r[name] for r in expected]
        if ranges and records:
            length = len(records[0])
            step = length * rng.randrange(1, max(2, count // 3))
            parts = [zandor.read_pandas(data, copybook, codepage=codepage, trim=trim, offset=at, length=step)
                     for at in range(0, len(records) * length, step)]
            pandas.testing.assert_frame_equal(frame, pandas.concat(parts, ignore_index=True), check_dtype=False)


def test_several_pieces_on_several_threads_equal_one_thread(tmp_path):
    # More than one piece of the file is decoded (a piece is 4 MiB).
    rng = random.Random(11)
    fields = [("T0", 8, True), ("N1", 3, False), ("T2", 3, True), ("N3", 6, False)]
    copybook = tmp_path / "R.cpy"
    copybook.write_text(copybook_of(fields))
    # Random records repeated: the pieces filled at less cost.
    records = some_records(rng, fields, 9000) * 30
    data = tmp_path / "many.bin"
    data.write_bytes(b"".join(records) + records[0][:5])  # and a short last record
    frame = zandor.read_pandas(data, copybook, trim="both")
    check_texts(frame.iloc[:-1], fields, records, "cp273", "both")
    pandas.testing.assert_frame_equal(frame, zandor.read_pandas(data, copybook, trim="both", threads=1))
    short = tmp_path / "short.bin"
    short.write_bytes(records[0][:5])
    last = list(zandor.read_records(short, copybook, trim="both"))
    assert [frame[name].iloc[-1] for name in ("T0", "T2")] == [last[0][name] for name in ("T0", "T2")]


def test_more_records_than_the_layout_lets_expect(tmp_path):
    # Descriptor words of records far shorter than the layout: more rows than
    # the file's size divided by the record length, texts cut short or missing.
    rng = random.Random(3)
    fields = [("T0", 2, True), ("N1", 2, False), ("T2", 12, True)]
    copybook = tmp_path / "R.cpy"
    copybook.write_text(copybook_of(fields))
    records = [b"".join(some_text(rng, w, 0.2) if t else some_number(rng, w) for _, w, t in fields)[:rng.randrange(1, 8)]
               for _ in range(5000)]
    data = tmp_path / "short.rdw"
    data.write_bytes(b"".join((len(r) + 4).to_bytes(2, "big") + b"\0\0" + r for r in records))
    frame = zandor.read_pandas(data, copybook, record_format="rdw")
    expected = list(zandor.read_records(data, copybook, record_format="rdw"))
    assert len(frame) == len(expected) == 5000
    for name in ("T0", "T2"):
        assert frame[name].tolist() == [r[name] for r in expected]
