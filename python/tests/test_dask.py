import os
import random
import signal
import time

import pandas
import pytest

import zandor
import zandor.dask
from conftest import COPYBOOK, dtar_records, sample


def joined(frame):
    parts = [frame.get_partition(i).compute(scheduler="sync") for i in range(frame.npartitions)]
    return pandas.concat(parts, ignore_index=True), parts


@pytest.mark.parametrize("record_format", ["fixed", "rdw", "bdw", "lines"])
def test_partitions_joined_are_the_whole_file_on_random_block_sizes(tmp_path, record_format):
    rng = random.Random(record_format)
    for round in range(12):
        count = rng.choice([0, 1, 2, rng.randrange(3, 80)])
        data, copybook = sample(record_format, count, round, tmp_path)
        if record_format == "fixed" and count and rng.randrange(2):
            data.write_bytes(data.read_bytes()[:-rng.randrange(1, 26)])  # a short last record
        if record_format == "lines" and count and rng.randrange(2):
            data.write_bytes(data.read_bytes()[:-1])  # no line end after the last one
        whole = zandor.read_pandas(data, copybook, record_format=record_format)
        blocksize = rng.randrange(1, 400)
        frame = zandor.dask.read_records(str(data), copybook, record_format=record_format, blocksize=blocksize)
        together, parts = joined(frame)
        pandas.testing.assert_frame_equal(together, whole, check_dtype=False)
        assert list(frame._meta.columns) == list(whole.columns)
        if data.stat().st_size > 2 * blocksize + 40:
            assert frame.npartitions > 1


def test_blocksize_as_text_and_globs(tmp_path):
    for n in range(3):
        (tmp_path / f"teil{n}.bin").write_bytes(b"".join(dtar_records(40, random.Random(n))))
    (tmp_path / "DTAR020.cpy").write_text(COPYBOOK)
    frame = zandor.dask.read_records(str(tmp_path / "teil*.bin"), tmp_path / "DTAR020.cpy", blocksize="1KiB")
    assert frame.npartitions == 3 * 2
    whole = pandas.concat([zandor.read_pandas(tmp_path / f"teil{n}.bin", tmp_path / "DTAR020.cpy")
                           for n in range(3)], ignore_index=True)
    pandas.testing.assert_frame_equal(frame.compute(scheduler="sync").reset_index(drop=True), whole)
    for wrong in ["64 Mebibytes", 0, "-1MiB"]:
        with pytest.raises(zandor.Error):
            zandor.dask.read_records(str(tmp_path / "teil0.bin"), tmp_path / "DTAR020.cpy", blocksize=wrong)
    with pytest.raises(zandor.Error):
        zandor.dask.read_records(str(tmp_path / "keine*.bin"), tmp_path / "DTAR020.cpy")


@pytest.fixture(scope="module")
def client():
    distributed = pytest.importorskip("distributed")
    with distributed.LocalCluster(n_workers=4, processes=True, threads_per_worker=1, host="127.0.0.1",
                                  dashboard_address=None) as cluster, distributed.Client(cluster) as client:
        yield client


def test_cluster_reads_partitions_and_survives_a_killed_worker(tmp_path, client):
    data, copybook = sample("rdw", 60000, 9, tmp_path)
    whole = zandor.read_pandas(data, copybook, record_format="rdw")
    frame = zandor.dask.read_records(str(data), copybook, record_format="rdw", blocksize="64KiB")
    assert frame.npartitions > 10
    pandas.testing.assert_frame_equal(frame.compute().reset_index(drop=True), whole)
    future = client.compute(frame)
    deadline = time.monotonic() + 10
    while not any(client.processing().values()) and time.monotonic() < deadline:
        time.sleep(0.005)
    victim = next(iter(client.run(os.getpid).values()))
    os.kill(victim, signal.SIGKILL)
    pandas.testing.assert_frame_equal(future.result(timeout=60).reset_index(drop=True), whole)


def test_cluster_joins_the_partitions_to_the_whole_file_on_random_block_sizes(tmp_path, client):
    rng = random.Random(17)
    for round, record_format in enumerate(["fixed", "rdw", "bdw", "lines"] * 2):
        count = rng.choice([0, 1, rng.randrange(2, 3000)])
        data, copybook = sample(record_format, count, 100 + round, tmp_path)
        if record_format == "fixed" and count and rng.randrange(2):
            data.write_bytes(data.read_bytes()[:-rng.randrange(1, 26)])  # a short last record
        whole = zandor.read_pandas(data, copybook, record_format=record_format)
        blocksize = rng.randrange(1, max(2, data.stat().st_size // 3))
        frame = zandor.dask.read_records(str(data), copybook, record_format=record_format, blocksize=blocksize)
        pandas.testing.assert_frame_equal(frame.compute().reset_index(drop=True), whole, check_dtype=False)
        if data.stat().st_size > 3 * blocksize + 40:
            assert frame.npartitions > 1
    # Every worker listens on the loopback address alone.
    assert all(address.startswith("tcp://127.0.0.1:") for address in client.scheduler_info()["workers"])


def test_cluster_converts_one_task_per_file(tmp_path, client, zandor_convert):
    (tmp_path / "aus").mkdir()
    (tmp_path / "cli").mkdir()
    names = []
    for n in range(3):
        name = tmp_path / f"datei{n}.dat"
        name.write_bytes(b"".join(dtar_records(30 + n, random.Random(n))))
        names.append(name)
    results = zandor.dask.convert(str(tmp_path / "datei*.dat"), tmp_path / "aus", type="ebcdic",
                                  table="ebctoans", fixed=27, keep="9-27")
    assert [r["records"] for r in results] == [30, 31, 32]
    zandor_convert("-t", "ebcdic", "-T", "ebctoans", "-f", "27", "--keep", "9-27", "--output-dir",
                   tmp_path / "cli", *names)
    produced = sorted(os.listdir(tmp_path / "aus"))
    assert produced == sorted(os.listdir(tmp_path / "cli")) and len(produced) == 3
    for name in produced:
        assert (tmp_path / "aus" / name).read_bytes() == (tmp_path / "cli" / name).read_bytes()
