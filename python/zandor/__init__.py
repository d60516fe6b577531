"""Zandor: Satzdateien des EBCDIC-Hosts in Python.

Records read through a COBOL copybook as Python values (read_records) or as
a pandas DataFrame built in C++ (read_pandas), the copybook's field table
(layout_list), and the conversion of zandor-convert run in this process
(convert).  zandor.dask cuts files at record boundaries for a Dask cluster.
Every refusal raises zandor.Error with the message zandor-convert prints.
"""

import decimal
import json
import os
import threading

from ._zandor import Error, Reader as _Reader
from . import _zandor

Error.__module__ = "zandor"

__all__ = ["Error", "read_records", "read_pandas", "layout_list", "convert"]

_RANGE = 16 << 20  # bytes read_records decodes at a time

_FORMATS = {"fixed": [], "rdw": ["--rdw"], "bdw": ["--bdw"], "lines": ["--variable=lf"]}


def _option_arguments(options):
    """Keyword options as the command line's long options: trim="both" is
    --trim=both, strict=True is --strict, a list repeats the option."""
    arguments = []
    for key, value in options.items():
        name = "--" + key.replace("_", "-")
        if value is None or value is False:
            continue
        if value is True:
            arguments.append(name)
        elif isinstance(value, (list, tuple)):
            arguments.extend(f"{name}={item}" for item in value)
        else:
            arguments.append(f"{name}={value}")
    return arguments


def _reading_arguments(path, layout, codepage, record_format, options):
    if record_format not in _FORMATS:
        raise Error(f"record_format {record_format!r}: erwartet fixed, rdw, bdw oder lines")
    arguments = ["--layout", os.fspath(layout), f"--codepage={codepage}"]
    arguments += _FORMATS[record_format] if "variable" not in options else []
    arguments += _option_arguments(options)
    arguments.append(os.fspath(path))
    return arguments


def _reader(path, layout, codepage, record_format, options):
    return _Reader(_reading_arguments(path, layout, codepage, record_format, options))


def read_records(path, layout, codepage="cp273", record_format="fixed", **options):
    """Yield one dict per record, as zandor-convert --format jsonl writes it.

    Keys as in the copybook, groups as dicts, OCCURS as lists; scaled numbers
    as decimal.Decimal, integers as int, text as str, invalid fields as None.
    record_format: "fixed", "rdw", "bdw" or "lines".  Options as the command
    line's: trim, redefine, where, float, strict, occurs, sync, fixed (the
    record length), strict_sign, strict_binary.
    """
    reader = _reader(path, layout, codepage, record_format, options)
    path = os.fspath(path)
    # Read in ranges of whole records, so that a large file is never held whole;
    # under strict in one, so that the message numbers the record in the file.
    cuts = [0] if options.get("strict") else reader.cuts(path, _RANGE)
    ends = cuts[1:] + [-1]
    for begin, end in zip(cuts, ends):
        for line in reader.json_lines(path, begin, -1 if end < 0 else end - begin):
            yield json.loads(line, parse_float=decimal.Decimal)


def read_pandas(path, layout, codepage="cp273", record_format="fixed", decimals="float",
                offset=0, length=None, threads=4, **options):
    """The records as a pandas.DataFrame, one row per record, the columns
    named as the CSV header names them, built in C++ with the GIL released.

    Integers are int64 (pandas' nullable Int64 when some field is invalid or
    missing; objects, int or None, when a value does not fit int64).  Scaled
    decimals (PIC 9(7)V99) are float64, the double nearest the exact value,
    NaN for an invalid field; decimals="decimal" gives exact decimal.Decimal
    objects (None when invalid) instead.  Floating point is float64; text is
    str, None when missing.  offset and length read a byte range that starts
    at a record (a block for "bdw") and ends at one.  threads: at most that
    many threads decode the columns of fixed records at once, while the
    calling thread makes the str objects of the records already decoded;
    with threads=1 the two take turns (zandor.dask takes one per task, its
    workers being the parallel ones).
    """
    import pandas
    if not isinstance(threads, int) or isinstance(threads, bool) or threads < 1:
        raise Error(f"threads {threads!r}: erwartet eine ganze Zahl ab 1")
    if decimals not in ("decimal", "float"):
        raise Error(f"decimals {decimals!r}: erwartet float oder decimal")
    reader = _reader(path, layout, codepage, record_format, options)
    columns = reader.columns(os.fspath(path), int(offset), -1 if length is None else int(length),
                             decimals == "float", threads)
    frame = pandas.DataFrame(dict(enumerate(columns)), columns=range(len(columns)), copy=False)
    frame.columns = reader.names()
    return frame


def layout_list(layout, **options):
    """The field table that zandor-convert --layout-list prints, as a
    DataFrame (Stufe, Name, PIC, USAGE, Position, Länge, Anzahl); the record
    length is in attrs["Satzlänge"]."""
    import pandas
    text = _zandor.layout_listing(["--layout", os.fspath(layout), "--layout-list"]
                                  + _option_arguments(options))
    lines = text.rstrip("\n").split("\n")
    header, rows, last = lines[0], lines[1:-1], lines[-1]
    # Left-aligned columns start where their heading starts, right-aligned
    # ones (Position, Länge) end where theirs ends.
    name, pic, usage = header.index("Name"), header.index(" PIC ") + 1, header.index(" USAGE ") + 1
    position_end = header.index("Position") + len("Position")
    length_end = header.index("Länge") + len("Länge")
    count = header.index("Anzahl")
    table = []
    for row in rows:
        row = row.ljust(count)
        *usage_text, position = row[usage:position_end].rsplit(None, 1)
        usage_text = usage_text[0] if usage_text else ""
        table.append({"Stufe": int(row[:name]), "Name": row[name:pic].strip(),
                      "PIC": row[pic:usage].strip(), "USAGE": usage_text.strip(),
                      "Position": int(position), "Länge": int(row[position_end:length_end]),
                      "Anzahl": row[count:].strip()})
    frame = pandas.DataFrame(table, columns=["Stufe", "Name", "PIC", "USAGE", "Position", "Länge", "Anzahl"])
    frame.attrs["Satzlänge"] = int(last.split()[1])
    return frame


_SETTINGS = ("type", "fixed", "crlf", "variable", "rdw", "bdw", "table", "keep", "part", "cross",
             "split", "prefix", "suffix", "number", "fields", "text_delim", "drop_deleted", "hexlog",
             "force", "output_dir")


def convert(input, output=None, **settings):
    """Convert input as zandor-convert does, byte for byte, with its settings:
    type, fixed, crlf, variable, rdw, bdw, table, keep, part, cross, split,
    prefix, suffix, number, fields, drop_deleted, hexlog, force (part=(1, 10)
    and cross=... as on the command line, e.g. part="1-10").

    Returns a dict with the counts (records, control_bytes, split_files) and
    the messages the command line would print.  Raises zandor.Error with the
    command line's message when it refuses or fails; Ctrl-C stops the run as
    Escape does in the window and raises KeyboardInterrupt, leaving no output.
    Conversions run one at a time: they share the program's state.
    """
    unknown = sorted(set(settings) - set(_SETTINGS))
    if unknown:
        raise Error(f"unbekannte Einstellung: {', '.join(unknown)}")
    if isinstance(settings.get("part"), (list, tuple)):
        settings["part"] = "-".join(str(n) for n in settings["part"])
    arguments = _option_arguments(settings)
    if output is not None:
        arguments.append(f"--output={os.fspath(output)}")
    arguments.append(os.fspath(input))
    return _zandor.convert(arguments, os.path.dirname(os.path.abspath(__file__)))
