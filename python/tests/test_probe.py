"""duvizeziru.probe(): what a file holds, as the converter's info tells it."""

import json
import os
import subprocess

import pytest

import duvizeziru
from conftest import data_path


def info_json(path):
    run = subprocess.run([os.environ["ZE_CONVERTER"], "info", path, "--json"], check=True, capture_output=True)
    return json.loads(run.stdout)


@pytest.mark.skipif("ZE_CONVERTER" not in os.environ, reason="the converter is not built")
@pytest.mark.parametrize(
    "path",
    [
        pytest.param("counter", id="h264-aac"),
        pytest.param(data_path("decoder_mpeg2_ac3.mpg"), id="mpeg2-ac3"),
        pytest.param(data_path("decoder_two_video.mkv"), id="two-video"),
        pytest.param(data_path("decoder_ünïcödé_文字.mkv"), id="unicode-path"),
    ],
)
def test_probe_is_what_info_json_prints(counter_clip, path):
    if path == "counter":
        path = counter_clip
    assert duvizeziru.probe(path) == info_json(path)


def test_probe_tells_the_streams(counter_clip):
    facts = duvizeziru.probe(counter_clip)
    assert facts["length_seconds"] == pytest.approx(10, abs=0.05)
    video, audio = facts["streams"]
    assert (video["type"], video["codec"], video["width"], video["height"]) == ("video", "h264", 80, 64)
    assert video["frame_rate"] == pytest.approx(25)
    assert (audio["type"], audio["sample_rate"], audio["channels"]) == ("audio", 44100, 2)


@pytest.mark.parametrize(
    "path, reason",
    [("/nonexistent/clip.mkv", "no such file or directory"), (data_path("decoder_random.bin"), "damaged")],
    ids=["missing", "not-media"],
)
def test_probe_of_an_unreadable_file_raises(path, reason):
    with pytest.raises(duvizeziru.Error, match=reason):
        duvizeziru.probe(path)


@pytest.mark.parametrize("form", ["disc", "disc/VIDEO_TS", "disc.iso"])
def test_probe_lists_a_discs_titles(dvd_discs, form):
    facts = duvizeziru.probe(os.path.join(dvd_discs, form))
    titles = facts["titles"]
    assert [t["index"] for t in titles] == [1, 2]
    assert [t["length_seconds"] for t in titles] == [pytest.approx(2, abs=0.05), pytest.approx(3, abs=0.05)]
    assert [t["chapters"] for t in titles] == [2, 3]
    assert [t["main"] for t in titles] == [False, True]
    assert titles[0]["audio"][0]["name"] == "English AC-3 2.0"
    assert facts["title"] == 2
    assert facts["length_seconds"] == pytest.approx(3, abs=0.05)
