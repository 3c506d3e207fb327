"""duvizeziru.Decoder: facts, pictures, kinds, seeking, snapshots, errors."""

import os
import pathlib
import shutil

import numpy as np
import pytest

import duvizeziru
from conftest import SOLID_FRAMES, SOLID_RATE, SOLID_RGB, SOLID_SIZE, counter_level, data_path, ffprobe


def test_facts_of_a_clip(solid_clip):
    with duvizeziru.Decoder(solid_clip, audio_stream=0) as d:
        assert len(d.video_streams) == 1
        assert len(d.audio_streams) == 1
        assert d.subtitle_streams == []
        assert (d.width, d.height) == SOLID_SIZE
        assert d.display_width == SOLID_SIZE[0]
        assert d.frame_rate == pytest.approx(SOLID_RATE)
        assert d.length == pytest.approx(SOLID_FRAMES / SOLID_RATE, abs=0.05)
        assert (d.sample_rate, d.channels) == (48000, 1)


def test_video_frames_are_every_picture_in_rgb(solid_clip):
    with duvizeziru.Decoder(solid_clip) as d:
        frames = list(d.video_frames())
    assert len(frames) == int(ffprobe(solid_clip)["streams"][0]["nb_read_frames"]) == SOLID_FRAMES
    times = [t for t, _ in frames]
    assert times[0] == pytest.approx(0, abs=1e-3)
    assert np.diff(times) == pytest.approx([1 / SOLID_RATE] * (SOLID_FRAMES - 1), abs=1e-3)
    for _, picture in frames:
        assert picture.shape == (SOLID_SIZE[1], SOLID_SIZE[0], 3)
        assert picture.dtype == np.uint8
        assert picture.flags["C_CONTIGUOUS"] and picture.flags["OWNDATA"]
    # Each picture is an array of its own, not a view of a reused buffer.
    assert len({id(p) for _, p in frames}) == SOLID_FRAMES
    assert np.abs(frames[0][1].reshape(-1, 3).mean(axis=0) - SOLID_RGB).max() < 3
    assert np.array_equal(frames[0][1], frames[-1][1])


def test_pictures_follow_the_file_over_time(counter_clip):
    with duvizeziru.Decoder(counter_clip) as d:
        levels = {round(t, 2): p.mean() for t, p in d.video_frames()}
    assert len(levels) == 250
    for t in (0.0, 0.96, 1.0, 4.48, 9.96):
        assert levels[t] == pytest.approx(counter_level(t), abs=2)


@pytest.mark.parametrize(
    "choice, expected",
    [
        ({}, (0, -1, -1)),
        ({"audio_stream": 0}, (0, 0, -1)),
        ({"video_stream": -1, "audio_stream": 0}, (-1, 0, -1)),
    ],
)
def test_kinds_are_chosen_or_turned_off(solid_clip, choice, expected):
    with duvizeziru.Decoder(solid_clip, **choice) as d:
        assert (d.video_stream, d.audio_stream, d.subtitle_stream) == expected
        pictures = sum(1 for _ in d.video_frames())
        assert pictures == (0 if expected[0] == -1 else SOLID_FRAMES)
        assert d.sample_rate == (48000 if expected[1] == 0 else 0)


def test_a_kind_turned_off_while_open(solid_clip):
    with duvizeziru.Decoder(solid_clip, audio_stream=0) as d:
        d.audio_stream = -1
        assert d.audio_stream == -1 and d.sample_rate == 0
        d.video_stream = -1
        assert list(d.video_frames()) == []


def test_choosing_a_stream_the_file_lacks_raises(solid_clip):
    with pytest.raises(duvizeziru.Error, match="no audio stream 3"):
        duvizeziru.Decoder(solid_clip, audio_stream=3)
    with duvizeziru.Decoder(solid_clip) as d:
        with pytest.raises(duvizeziru.Error, match="no subtitle stream 0"):
            d.subtitle_stream = 0
        assert d.subtitle_stream == -1


def test_two_video_streams_choose_by_index():
    path = data_path("decoder_two_video.mkv")
    sizes = [(s["width"], s["height"]) for s in ffprobe(path)["streams"] if s["codec_type"] == "video"]
    for index, size in enumerate(sizes):
        with duvizeziru.Decoder(path, video_stream=index) as d:
            _, picture = next(d.video_frames())
            assert picture.shape[1::-1] == size


def copy_named(tmp_path, name):
    """decoder_two_video.mkv under a name given as the file system's bytes."""
    path = os.path.join(os.fsencode(tmp_path), name)
    shutil.copyfile(data_path("decoder_two_video.mkv"), path)
    return path


UNICODE_FIXTURE = "decoder_ünïcödé_文字.mkv"


@pytest.mark.parametrize(
    "make_path",
    [
        lambda tmp: data_path(UNICODE_FIXTURE),
        lambda tmp: os.fsencode(data_path(UNICODE_FIXTURE)),
        lambda tmp: pathlib.Path(os.fsdecode(copy_named(tmp, "ünïcödé 文字.mkv".encode()))),
        lambda tmp: copy_named(tmp, b"clip-\xff\xfe.mkv"),
    ],
    ids=["str", "bytes", "pathlike", "not-utf8"],
)
def test_paths_with_any_characters_open(tmp_path, make_path):
    path = make_path(tmp_path)
    with duvizeziru.Decoder(path) as d:
        assert len(d.video_streams) == 2
        assert sum(1 for _ in d.video_frames()) == 25


@pytest.mark.parametrize(
    "make_path, reason",
    [
        (lambda tmp: str(tmp / "missing.mkv"), "cannot read '.*missing.mkv': no such file or directory"),
        (lambda tmp: os.path.join(os.fsencode(tmp), b"\xff.mkv"), "cannot read '.*\ufffd.mkv': no such file"),
        (lambda tmp: str(tmp), "it is a folder, not a file"),
        (lambda tmp: data_path("decoder_random.bin"), "the file is damaged or not a media file \\(library: .*Invalid data"),
    ],
    ids=["missing", "missing-not-utf8", "folder", "not-media"],
)
def test_unreadable_inputs_raise_with_the_reason(tmp_path, make_path, reason):
    with pytest.raises(duvizeziru.Error, match=reason):
        duvizeziru.Decoder(make_path(tmp_path))


def test_seek_continues_from_the_key_frame_before(counter_clip):
    with duvizeziru.Decoder(counter_clip) as d:
        first, _ = next(d.video_frames())
        assert d.seek(6.5)
        t, picture = next(d.video_frames())
        assert t == pytest.approx(6.0, abs=1e-3)
        assert picture.mean() == pytest.approx(counter_level(6.0), abs=2)
        assert d.seek(0)
        assert next(d.video_frames())[0] == pytest.approx(first)


LAST_PICTURE = 9.96


# (asked, the picture shown then: the one whose time is nearest, the last one
# past the end)
@pytest.mark.parametrize("seconds, shown", [(0.0, 0.0), (2.51, 2.52), (7.9, 7.88), (9.99, LAST_PICTURE), (30.0, LAST_PICTURE)])
def test_snapshot_is_the_picture_shown_at_a_time(counter_clip, seconds, shown):
    with duvizeziru.Decoder(counter_clip) as d:
        picture = d.snapshot(seconds)
        assert picture.shape == (64, 80, 3)
        assert picture.mean() == pytest.approx(counter_level(shown), abs=2)
        # Decoding goes on after the picture shown.
        following = [t for t, _ in d.video_frames()]
        if shown < LAST_PICTURE:
            assert following[0] == pytest.approx(shown + 0.04, abs=1e-3)
        else:
            assert following == []


def test_snapshot_without_video_raises(solid_clip):
    with duvizeziru.Decoder(solid_clip, video_stream=-1, audio_stream=0) as d:
        with pytest.raises(duvizeziru.Error, match="no video stream is chosen"):
            d.snapshot(0.5)


def test_a_closed_decoder_refuses_calls(solid_clip):
    with duvizeziru.Decoder(solid_clip) as d:
        frames = d.video_frames()
        next(frames)
    assert d.closed
    with pytest.raises(duvizeziru.Error, match="closed"):
        next(frames)
    with pytest.raises(duvizeziru.Error, match="closed"):
        d.width
    d.close()  # closing twice is harmless
