"""Zandor on a Dask cluster: host record files cut at record boundaries
into the partitions of a dask DataFrame, and many files converted one task
each.  The scheduler is Dask's own (a distributed.Client if one is current).
"""

import glob
import os
import re

import zandor

__all__ = ["read_records", "convert"]

_UNITS = {"": 1, "b": 1, "kb": 10**3, "mb": 10**6, "gb": 10**9,
          "kib": 2**10, "mib": 2**20, "gib": 2**30}


def _blocksize(value):
    if isinstance(value, int) and value > 0:
        return value
    match = re.fullmatch(r"\s*(\d+)\s*([a-zA-Z]*)\s*", str(value))
    if not match or match.group(2).lower() not in _UNITS or int(match.group(1)) <= 0:
        raise zandor.Error(f"blocksize {value!r}: erwartet Bytes oder einen Text wie \"64MiB\"")
    return int(match.group(1)) * _UNITS[match.group(2).lower()]


def _files(paths):
    """A glob or a list of names (each of which may be a glob), in order."""
    names = [paths] if isinstance(paths, (str, os.PathLike)) else list(paths)
    files = []
    for name in map(os.fspath, names):
        found = sorted(glob.glob(name)) if glob.has_magic(name) else [name]
        if not found:
            raise zandor.Error(f"{name}: keine Datei gefunden")
        files += found
    if not files:
        raise zandor.Error("keine Eingabe")
    return files


def _read_part(part, layout, codepage, record_format, decimals, options):
    path, offset, length = part
    # One thread per task: the workers are what runs in parallel.
    return zandor.read_pandas(path, layout, codepage, record_format, decimals=decimals,
                              offset=offset, length=length, threads=1, **options)


def read_records(paths, layout, codepage="cp273", record_format="fixed", blocksize="64MiB",
                 decimals="float", **options):
    """A dask.dataframe.DataFrame of the records of the files (a list or a glob).

    Each partition is a byte range of one file, cut at a record boundary: a
    multiple of the record length for fixed records, a descriptor word found
    by one walk over the words for "rdw" and "bdw", a line end for "lines".
    A worker decodes its range as read_pandas does; the partitions joined in
    order are read_pandas of each file, one file after another.  The meta
    comes from the layout alone.
    """
    import dask.dataframe
    import pandas
    size = _blocksize(blocksize)
    files = _files(paths)
    reader = zandor._reader(files[0], layout, codepage, record_format, options)
    meta = pandas.DataFrame({name: pandas.Series(dtype=kind)
                             for name, kind in zip(reader.names(), reader.kinds(decimals == "float"))})
    parts = []
    for path in files:
        cuts = reader.cuts(path, size)
        ends = cuts[1:] + [os.path.getsize(path)]
        parts += [(path, begin, end - begin) for begin, end in zip(cuts, ends)]
    return dask.dataframe.from_map(_read_part, parts,
                                   args=(os.fspath(layout), codepage, record_format, decimals, options), meta=meta, enforce_metadata=False,
                                   label="zandor-read-records")


def convert(paths, output_dir, **settings):
    """Convert each file (a list or a glob) into output_dir as zandor.convert
    does, one Dask task per file; the results in the order of the files."""
    import dask
    files = _files(paths)
    tasks = [dask.delayed(zandor.convert, pure=False)(path, output_dir=os.fspath(output_dir), **settings)
             for path in files]
    return list(dask.compute(*tasks))
