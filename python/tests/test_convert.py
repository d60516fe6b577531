import os
import random
import signal
import threading
import time

import pytest

import zandor
from conftest import dtar_records

HOST = dict(type="ebcdic", table="ebctoans", fixed=27, keep="9-27")

# The settings as convert() takes them, and as zandor-convert is given them.
CASES = [
    (HOST, ["-t", "ebcdic", "-T", "ebctoans", "-f", "27", "--keep", "9-27"]),
    (dict(HOST, part="3-9"), ["-t", "ebcdic", "-T", "ebctoans", "-f", "27", "--keep", "9-27", "--part", "3-9"]),
    (dict(HOST, cross=4), ["-t", "ebcdic", "-T", "ebctoans", "-f", "27", "--keep", "9-27", "--cross", "4"]),
    (dict(HOST, prefix=">", number=5),
     ["-t", "ebcdic", "-T", "ebctoans", "-f", "27", "--keep", "9-27", "--prefix", ">", "--number=5"]),
    (dict(HOST, suffix="<"), ["-t", "ebcdic", "-T", "ebctoans", "-f", "27", "--keep", "9-27", "--suffix", "<"]),
    (dict(type="ebcdic", table="ebctoans", fixed=27, crlf="no"),
     ["-t", "ebcdic", "-T", "ebctoans", "-f", "27", "--crlf", "no"]),
    (dict(type="ebcdic", table="ebctoans", rdw=True), ["-t", "ebcdic", "-T", "ebctoans", "--rdw"]),
    (dict(variable="lf", table="anstoebc"), ["-v", "lf", "-T", "anstoebc"]),
]


def input_for(settings, tmp_path, rng):
    records = dtar_records(rng.randrange(10, 60), rng)
    path = tmp_path / "eingabe.dat"
    if settings.get("rdw"):
        path.write_bytes(b"".join((len(r) + 4).to_bytes(2, "big") + b"\0\0" + r for r in records))
    elif settings.get("variable"):
        path.write_bytes(b"".join(b"Zeile %d;%s\n" % (i, r.hex().encode()) for i, r in enumerate(records)))
    else:
        path.write_bytes(b"".join(records))
    return path, len(records)


@pytest.mark.parametrize("settings,flags", CASES)
def test_convert_writes_what_the_command_line_writes(tmp_path, zandor_convert, settings, flags):
    rng = random.Random(str(flags))
    source, count = input_for(settings, tmp_path, rng)
    before = source.read_bytes()
    zandor_convert(*flags, "-o", tmp_path / "cli.out", source)
    result = zandor.convert(source, tmp_path / "py.out", **settings)
    assert (tmp_path / "py.out").read_bytes() == (tmp_path / "cli.out").read_bytes()
    assert source.read_bytes() == before
    if "part" not in settings and "cross" not in settings:
        assert result["records"] == count


def test_conversions_one_after_another_keep_nothing_of_the_last(tmp_path, zandor_convert):
    rng = random.Random(3)
    source, _ = input_for(HOST, tmp_path, rng)
    zandor.convert(source, tmp_path / "a.out", **dict(HOST, part="2-3"))
    zandor.convert(source, tmp_path / "b.out", **HOST)
    zandor_convert("-t", "ebcdic", "-T", "ebctoans", "-f", "27", "--keep", "9-27", "-o", tmp_path / "c.out", source)
    assert (tmp_path / "b.out").read_bytes() == (tmp_path / "c.out").read_bytes()


def test_refusals_raise_the_command_lines_message_and_touch_nothing(tmp_path, zandor_convert):
    rng = random.Random(4)
    source, _ = input_for(HOST, tmp_path, rng)
    existing = tmp_path / "da.out"
    existing.write_bytes(b"alt")
    cli = zandor_convert("-t", "ebcdic", "-T", "ebctoans", "-f", "27", "-o", existing, source, check=False)
    with pytest.raises(zandor.Error) as raised:
        zandor.convert(source, existing, **HOST)
    assert "Datei existent" in str(raised.value) and "Datei existent" in cli.stderr.decode()
    assert existing.read_bytes() == b"alt"
    cases = [(dict(path=tmp_path / "fehlt.dat", settings=HOST), "fehlt.dat"),
             (dict(path=source, settings=dict(HOST, part="9-2")), "--part"),
             (dict(path=source, settings=dict(HOST, gibtsnicht=1)), "gibtsnicht")]
    for case, said in cases:
        with pytest.raises(zandor.Error) as raised:
            zandor.convert(case["path"], tmp_path / "neu.out", **case["settings"])
        assert said in str(raised.value)
        assert not (tmp_path / "neu.out").exists()


def test_ctrl_c_stops_the_run_and_leaves_no_output(tmp_path):
    source = tmp_path / "gross.dat"
    source.write_bytes(os.urandom(27 * (96 << 20) // 27))
    output = tmp_path / "gross.out"

    def interrupt_when_writing():
        deadline = time.monotonic() + 20
        while len(os.listdir(tmp_path)) < 2 and time.monotonic() < deadline:
            time.sleep(0.001)
        os.kill(os.getpid(), signal.SIGINT)

    stopper = threading.Thread(target=interrupt_when_writing)
    stopper.start()
    with pytest.raises(KeyboardInterrupt):
        try:
            zandor.convert(source, output, **HOST)
        finally:
            stopper.join()
    assert not output.exists()
    # The next run is not stopped by the last one's Ctrl-C.
    small, _ = input_for(HOST, tmp_path, random.Random(5))
    assert zandor.convert(small, tmp_path / "klein.out", **HOST)["records"] > 0
