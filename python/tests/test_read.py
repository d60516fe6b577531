import csv
import decimal
import io
import json

import pytest

import zandor
from conftest import FORMAT_FLAGS, sample


@pytest.mark.parametrize("record_format", ["fixed", "rdw", "bdw", "lines"])
def test_read_pandas_and_records_equal_the_command_line(tmp_path, zandor_convert, record_format):
    data, copybook = sample(record_format, 200, 7, tmp_path)
    flags = FORMAT_FLAGS[record_format]
    for form in ("csv", "jsonl"):
        zandor_convert("--layout", copybook, *flags, "--codepage", "273", "--format", form,
                       "-o", tmp_path / f"out.{form}", data)
    rows = list(csv.reader(io.StringIO((tmp_path / "out.csv").read_text(), newline="")))
    frame = zandor.read_pandas(data, copybook, record_format=record_format, decimals="decimal")
    assert list(frame.columns) == rows[0]
    cells = [["" if value is None else str(value) for value in row] for row in frame.itertuples(index=False)]
    assert cells == rows[1:]
    expected = [json.loads(line, parse_float=decimal.Decimal)
                for line in (tmp_path / "out.jsonl").read_text().splitlines()]
    assert list(zandor.read_records(data, copybook, record_format=record_format)) == expected


def test_read_records_over_ranges_is_the_whole_file(tmp_path, monkeypatch):
    data, copybook = sample("rdw", 300, 11, tmp_path)
    whole = list(zandor.read_records(data, copybook, record_format="rdw"))
    monkeypatch.setattr(zandor, "_RANGE", 100)
    assert list(zandor.read_records(data, copybook, record_format="rdw")) == whole and len(whole) == 300


def test_column_types(tmp_path):
    data, copybook = sample("fixed", 20, 1, tmp_path)
    frame = zandor.read_pandas(data, copybook)
    assert [str(t) for t in frame.dtypes] == ["object", "int64", "int64", "int64", "int64", "float64"]
    assert all(isinstance(v, str) for v in frame["DTAR020-KEYCODE-NO"])
    exact = zandor.read_pandas(data, copybook, decimals="decimal")
    assert str(exact["DTAR020-SALE-PRICE"].dtype) == "object"
    assert all(isinstance(v, decimal.Decimal) for v in exact["DTAR020-SALE-PRICE"])
    assert list(frame["DTAR020-SALE-PRICE"]) == [float(v) for v in exact["DTAR020-SALE-PRICE"]]


def test_invalid_fields_are_missing_values(tmp_path):
    data, copybook = sample("fixed", 3, 2, tmp_path)
    raw = bytearray(data.read_bytes())
    raw[8:10] = b"\x40\x40"  # blanks in a packed field
    raw[27 + 21:27 + 27] = b"\x40" * 6  # and in the second record's SALE-PRICE
    data.write_bytes(bytes(raw))
    frame = zandor.read_pandas(data, copybook)
    assert str(frame["DTAR020-STORE-NO"].dtype) == "Int64"
    assert frame["DTAR020-STORE-NO"].isna().tolist() == [True, False, False]
    assert frame["DTAR020-SALE-PRICE"].isna().tolist() == [False, True, False]
    exact = zandor.read_pandas(data, copybook, decimals="decimal")
    assert exact["DTAR020-SALE-PRICE"][1] is None
    records = list(zandor.read_records(data, copybook))
    assert records[0]["DTAR020-STORE-NO"] is None and records[1]["DTAR020-SALE-PRICE"] is None


def test_options_reach_the_decoder(tmp_path):
    data, copybook = sample("fixed", 50, 3, tmp_path)
    whole = zandor.read_pandas(data, copybook)
    store = str(whole["DTAR020-STORE-NO"][0])
    chosen = zandor.read_pandas(data, copybook, where=f"DTAR020-STORE-NO={store}")
    assert len(chosen) == (whole["DTAR020-STORE-NO"] == int(store)).sum() >= 1


def test_layout_list_is_the_command_lines_table(tmp_path, zandor_convert):
    _, copybook = sample("fixed", 0, 1, tmp_path)
    printed = zandor_convert("--layout", copybook, "--layout-list").stdout.decode()
    table = zandor.layout_list(copybook)
    assert list(table["Name"]) == ["DTAR020"] + [line.split()[1] for line in printed.splitlines()[2:-1]]
    assert list(table["Position"]) == [1, 1, 9, 11, 15, 17, 22]
    assert list(table["Länge"]) == [27, 8, 2, 4, 2, 5, 6]
    assert table["USAGE"][2] == "COMP-3" and table["PIC"][6] == "S9(9)V99"
    assert table.attrs["Satzlänge"] == 27


def refusal(tmp_path, case):
    data, copybook = sample("fixed", 4, 5, tmp_path)
    if case == "missing file":
        return dict(path=tmp_path / "fehlt.bin", layout=copybook), "fehlt.bin"
    if case == "copybook line":
        bad = tmp_path / "BAD.cpy"
        bad.write_text("       01  A.\n           03  B  PIC.\n")
        return dict(path=data, layout=bad), "Zeile 2"
    if case == "missing copybook":
        return dict(path=data, layout=tmp_path / "fehlt.cpy"), "fehlt.cpy"
    if case == "cut file under strict":
        data.write_bytes(data.read_bytes()[:-3])
        return dict(path=data, layout=copybook, strict=True), "kurz"
    if case == "invalid field under strict":
        raw = bytearray(data.read_bytes())
        raw[35:37] = b"\x40\x40"  # the second record's STORE-NO
        data.write_bytes(bytes(raw))
        return dict(path=data, layout=copybook, strict=True), "--strict"
    if case == "cut descriptor word":
        data.write_bytes(b"\x00\x1f\x00\x00" + b"\xf0" * 10)
        return dict(path=data, layout=copybook, record_format="rdw"), ""
    if case == "unknown code page":
        return dict(path=data, layout=copybook, codepage="cp99999"), "Codepage"
    if case == "rule naming no field":
        return dict(path=data, layout=copybook, where="GIBTSNICHT=1"), "GIBTSNICHT"
    if case == "unknown option":
        return dict(path=data, layout=copybook, gibtsnicht=1), "gibtsnicht"
    if case == "unknown record format":
        return dict(path=data, layout=copybook, record_format="vb"), "vb"
    raise AssertionError(case)


@pytest.mark.parametrize("case", ["missing file", "copybook line", "missing copybook", "cut file under strict",
                                  "invalid field under strict", "cut descriptor word", "unknown code page",
                                  "rule naming no field", "unknown option", "unknown record format"])
@pytest.mark.parametrize("reader", ["read_pandas", "read_records"])
def test_refusals_raise_zandor_error(tmp_path, case, reader):
    arguments, said = refusal(tmp_path, case)
    read = getattr(zandor, reader)
    with pytest.raises(zandor.Error) as raised:
        list(read(**arguments)) if reader == "read_records" else read(**arguments)
    assert said in str(raised.value)
    assert not isinstance(raised.value, RuntimeError) and isinstance(raised.value, Exception)


def test_fields_of_one_name_in_two_groups_keep_their_own_columns(tmp_path, zandor_convert):
    copybook = tmp_path / "ZWEI.cpy"
    copybook.write_text("       01  R.\n           03  A.\n             05  X PIC X(2).\n"
                        "           03  B.\n             05  X PIC 9(2).\n")
    data = tmp_path / "zwei.bin"
    data.write_bytes(bytes([0xC1, 0xC2, 0xF1, 0xF2, 0xC3, 0xC4, 0xF3, 0xF4]))
    zandor_convert("--layout", copybook, "--format", "csv", "-o", tmp_path / "out.csv", data)
    header = (tmp_path / "out.csv").read_text().splitlines()[0]
    frame = zandor.read_pandas(data, copybook)
    assert ";".join(frame.columns) == header or ",".join(frame.columns) == header
    assert frame.iloc[:, 0].tolist() == ["AB", "CD"] and frame.iloc[:, 1].tolist() == [12, 34]
