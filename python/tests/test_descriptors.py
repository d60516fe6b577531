"""Descriptor words as the options describe them (rdw_le: low byte first,
rdw_payload: the length without the word itself), for record and block
words, through read_pandas, read_records and the Dask reader's cuts."""

import random

import pandas
import pytest

import zandor
import zandor.dask
from conftest import COPYBOOK, dtar_records


def word(length, little, payload):
    length -= 4 if payload else 0
    return length.to_bytes(2, "little" if little else "big") + b"\0\0"


def framed(records, blocks, little, payload, rng):
    out = b"".join(word(len(r) + 4, little, payload) + r for r in records)
    if not blocks:
        return out
    out, at = b"", 0
    while at < len(records):
        take = rng.randrange(1, 5)
        body = b"".join(word(len(r) + 4, little, payload) + r for r in records[at:at + take])
        out += word(len(body) + 4, little, payload) + body
        at += take
    return out


@pytest.mark.parametrize("record_format", ["rdw", "bdw"])
@pytest.mark.parametrize("words", [{}, {"rdw_le": True}, {"rdw_payload": True}, {"rdw_le": True, "rdw_payload": True}])
def test_descriptor_words_as_the_options_say(tmp_path, record_format, words):
    rng = random.Random(f"{record_format}{sorted(words)}")
    copybook = tmp_path / "DTAR020.cpy"
    copybook.write_text(COPYBOOK)
    records = [r[:rng.randrange(9, 28)] for r in dtar_records(300, rng)]  # short records too
    data = tmp_path / "words.bin"
    data.write_bytes(framed(records, record_format == "bdw", words.get("rdw_le", False),
                            words.get("rdw_payload", False), rng))
    # The same records, each with a big-endian word of its full length.
    plain = tmp_path / "plain.bin"
    plain.write_bytes(framed(records, False, False, False, rng))
    expected = zandor.read_pandas(plain, copybook, record_format="rdw")
    frame = zandor.read_pandas(data, copybook, record_format=record_format, **words)
    pandas.testing.assert_frame_equal(frame, expected)
    assert list(zandor.read_records(data, copybook, record_format=record_format, **words)) == \
        list(zandor.read_records(plain, copybook, record_format="rdw"))
    parts = zandor.dask.read_records(str(data), copybook, record_format=record_format, blocksize=700, **words)
    assert parts.npartitions > 3
    joined = pandas.concat([parts.get_partition(i).compute(scheduler="sync") for i in range(parts.npartitions)],
                           ignore_index=True)
    pandas.testing.assert_frame_equal(joined, expected, check_dtype=False)
    if words:
        # Read as plain words, the same bytes do not hold.
        with pytest.raises(zandor.Error):
            zandor.read_pandas(data, copybook, record_format=record_format)
