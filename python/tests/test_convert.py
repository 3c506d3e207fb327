"""duvizeziru.convert(): whole conversions, their progress and cancelling;
outputs are read back by ffprobe."""

import os
import subprocess
import sys

import pytest

import duvizeziru
from conftest import ffprobe, run_ffmpeg


def streams_of(path):
    info = ffprobe(path)
    return {s["codec_type"]: s for s in info["streams"]}, float(info["format"]["duration"])


@pytest.mark.parametrize(
    "name, profile, options, codecs, seconds, size",
    [
        ("out.mp4", None, {}, ("h264", "aac"), 10.0, (80, 64)),
        ("cut.mkv", "mkv-h264-aac", {"start": 2, "duration": 3, "size": (160, 128)}, ("h264", "aac"), 3.0, (160, 128)),
        ("sound.mp3", None, {"audio_bitrate": 128000}, (None, "mp3"), 10.0, None),
    ],
    ids=["default-of-extension", "profile-cut-size", "audio-only"],
)
def test_a_conversion_writes_what_was_asked(counter_clip, tmp_path, name, profile, options, codecs, seconds, size):
    out = str(tmp_path / name)
    result = duvizeziru.convert(counter_clip, out, profile=profile, **options)
    assert result.path == out
    assert result.seconds == pytest.approx(seconds, abs=0.1)
    streams, duration = streams_of(out)
    assert duration == pytest.approx(seconds, abs=0.15)
    assert streams.get("video", {}).get("codec_name") == codecs[0]
    assert streams["audio"]["codec_name"] == codecs[1]
    if size:
        assert (streams["video"]["width"], streams["video"]["height"]) == size
        assert result.pictures == int(streams["video"]["nb_read_frames"])
    else:
        assert result.pictures == 0


def test_progress_rises_and_none_goes_on(counter_clip, tmp_path):
    seen = []
    result = duvizeziru.convert(counter_clip, str(tmp_path / "out.mkv"), progress=seen.append)
    assert result.seconds == pytest.approx(10, abs=0.1)
    assert len(seen) > 2
    assert seen == sorted(seen)
    assert 0 <= seen[0] and seen[-1] == pytest.approx(1, abs=0.01)


def test_false_from_progress_cancels_and_keeps_a_playable_file(counter_clip, tmp_path):
    out = str(tmp_path / "out.mp4")
    with pytest.raises(duvizeziru.Cancelled) as cancelled:
        duvizeziru.convert(counter_clip, out, progress=lambda fraction: fraction < 0.3)
    assert isinstance(cancelled.value, duvizeziru.Error)
    result = cancelled.value.result
    assert result.path == out
    streams, duration = streams_of(out)
    assert streams["video"]["codec_name"] == "h264"
    assert 2.5 < duration < 9
    assert result.pictures == int(streams["video"]["nb_read_frames"])


def test_an_exception_in_progress_stops_the_job_and_is_raised(counter_clip, tmp_path):
    out = str(tmp_path / "out.mp4")

    def fail(fraction):
        if fraction > 0.2:
            raise KeyError("host gave up")

    with pytest.raises(KeyError, match="host gave up"):
        duvizeziru.convert(counter_clip, out, progress=fail)
    _, duration = streams_of(out)
    assert duration < 9


def test_an_existing_output_is_refused_replaced_or_renamed(counter_clip, tmp_path):
    out = tmp_path / "out.mkv"
    out.write_bytes(b"keep me")
    with pytest.raises(duvizeziru.Error, match="exists"):
        duvizeziru.convert(counter_clip, str(out), duration=1)
    assert out.read_bytes() == b"keep me"
    renamed = duvizeziru.convert(counter_clip, str(out), duration=1, overwrite="rename")
    assert renamed.path == str(tmp_path / "out (1).mkv")
    assert out.read_bytes() == b"keep me"
    replaced = duvizeziru.convert(counter_clip, str(out), duration=1, overwrite=True)
    assert replaced.path == str(out)
    assert streams_of(str(out))[1] == pytest.approx(1, abs=0.1)


@pytest.mark.parametrize(
    "source, options, error, match",
    [
        ("counter", {"profile": "no-such-profile"}, duvizeziru.Error, "no-such-profile"),
        ("counter", {"quality": "superb"}, duvizeziru.Error, "quality is one of"),
        ("counter", {"size": "big"}, duvizeziru.Error, "size wants"),
        ("counter", {"colour": "red"}, TypeError, "colour"),
        ("counter", {"bitrate": "fast"}, TypeError, "'fast' is no value for bitrate"),
        ("/nonexistent/in.mkv", {}, duvizeziru.Error, "no such file or directory"),
        ("same", {"overwrite": True}, duvizeziru.Error, "same file|itself|input"),
    ],
    ids=["unknown-profile", "bad-quality", "bad-size", "unknown-option", "bad-value", "missing-input", "onto-the-input"],
)
def test_bad_requests_raise_and_write_nothing(counter_clip, tmp_path, source, options, error, match):
    out = str(tmp_path / "out.mp4")
    if source == "counter":
        source = counter_clip
    elif source == "same":
        out = source = str(tmp_path / "in.mp4")
        os.link(counter_clip, source)
    before = sorted(os.listdir(tmp_path))
    with pytest.raises(error, match=match):
        duvizeziru.convert(source, out, **options)
    assert sorted(os.listdir(tmp_path)) == before


SUBTITLE_FILE = "1\n00:00:01,000 --> 00:00:02,000\nA line from the file\n\n"


def subtitle_packets(path, video_start):
    """(start, duration) of each subtitle packet with text, in seconds after
    the first picture."""
    out = subprocess.run(
        ["ffprobe", "-v", "error", "-select_streams", "s:0", "-show_entries", "packet=pts_time,duration_time,size",
         "-of", "csv=p=0", path], check=True, capture_output=True, text=True).stdout
    rows = [line.split(",") for line in out.split()]
    return [(float(start) - video_start, float(duration)) for start, duration, size in rows if int(size) > 2]


def grey_picture(path, index):
    """Picture index of path as grey bytes."""
    return subprocess.run(
        ["ffmpeg", "-nostdin", "-v", "error", "-i", path, "-vf", "select=eq(n\\,%d)" % index, "-vsync", "passthrough",
         "-frames:v", "1", "-f", "rawvideo", "-pix_fmt", "gray", "-"], check=True, capture_output=True).stdout


@pytest.mark.parametrize(
    "name, options, codec",
    [
        ("soft.mkv", {}, "subrip"),
        ("soft.mp4", {"subtitles": "soft"}, "mov_text"),
        ("burnt.mp4", {"subtitles": "burn"}, None),
    ],
    ids=["soft-mkv", "soft-mp4", "burn"],
)
def test_a_subtitle_file_is_kept_or_burnt(counter_clip, tmp_path, name, options, codec):
    subtitles = tmp_path / "film.srt"
    subtitles.write_text(SUBTITLE_FILE)
    out = str(tmp_path / name)
    duvizeziru.convert(counter_clip, out, subtitle_file=subtitles, size=(320, 256), **options)
    streams, _ = streams_of(out)
    assert streams.get("subtitle", {}).get("codec_name") == codec
    if codec:
        assert subtitle_packets(out, float(streams["video"]["start_time"])) == [(pytest.approx(1.0, abs=0.001), pytest.approx(1.0, abs=0.001))]
        return
    plain = str(tmp_path / "plain.mp4")
    duvizeziru.convert(counter_clip, plain, size=(320, 256))
    inside = [abs(a - b) > 48 for a, b in zip(grey_picture(plain, 37), grey_picture(out, 37))]
    outside = [abs(a - b) > 48 for a, b in zip(grey_picture(plain, 60), grey_picture(out, 60))]
    assert sum(inside) > 100 and sum(outside) == 0


@pytest.mark.parametrize(
    "options, match",
    [
        ({"subtitles": "hard"}, "subtitles is one of soft, burn, none"),
        ({"subtitles": "none", "subtitle_file": "film.srt"}, "does not go with --subtitles none"),
        ({"subtitle_file": "film.srt", "subtitle_charset": "NO-SUCH-SET"}, "unknown character set"),
        ({"subtitle_file": "missing.srt"}, "no such file or directory"),
    ],
    ids=["bad-mode", "file-with-none", "unknown-charset", "missing-file"],
)
def test_bad_subtitle_requests_raise(counter_clip, tmp_path, options, match):
    (tmp_path / "film.srt").write_text(SUBTITLE_FILE)
    if "subtitle_file" in options:
        options = dict(options, subtitle_file=tmp_path / options["subtitle_file"])
    with pytest.raises(duvizeziru.Error, match=match):
        duvizeziru.convert(counter_clip, str(tmp_path / "out.mkv"), **options)
    assert not (tmp_path / "out.mkv").exists()


# Ctrl-C reaches a job that has no progress callback: run in a child so the
# interrupt is its own. The signal goes once the job writes its output.
INTERRUPTED_JOB = r"""
import os, signal, sys, threading, time
import duvizeziru

src, dst = sys.argv[1], sys.argv[2]
folder = os.path.dirname(dst)

def interrupt_once_writing():
    while not any(name.startswith(".out.part-") for name in os.listdir(folder)):
        time.sleep(0.01)
    os.kill(os.getpid(), signal.SIGINT)

threading.Thread(target=interrupt_once_writing, daemon=True).start()
try:
    duvizeziru.convert(src, dst)
except KeyboardInterrupt:
    print("interrupted")
"""


def test_ctrl_c_stops_a_job_and_keeps_a_playable_file(tmp_path):
    src = str(tmp_path / "long.mkv")
    run_ffmpeg("-f", "lavfi", "-i", "testsrc2=s=640x360:r=25:d=60", "-c:v", "libx264", "-preset", "ultrafast", src)
    out = str(tmp_path / "out.mp4")
    child = subprocess.run([sys.executable, "-c", INTERRUPTED_JOB, src, out], capture_output=True, text=True,
                           timeout=300)
    assert child.returncode == 0, child.stderr
    assert child.stdout.strip() == "interrupted"
    streams, duration = streams_of(out)
    assert streams["video"]["codec_name"] == "h264"
    assert 0 < duration < 60


@pytest.mark.parametrize(
    "options, seconds",
    [({}, 3.0), ({"title": 1}, 2.0), ({"title": 2, "chapters": (2, 3)}, 1.96), ({"chapters": 2}, 1.0)],
    ids=["main-title", "title-1", "chapters-2-3", "chapter-2"],
)
def test_a_disc_converts_the_title_and_chapters_asked_for(dvd_discs, tmp_path, options, seconds):
    out = str(tmp_path / "title.mp4")
    result = duvizeziru.convert(os.path.join(dvd_discs, "disc.iso"), out, **options)
    streams, duration = streams_of(out)
    assert float(streams["video"]["duration"]) == pytest.approx(seconds, abs=0.05)
    assert float(streams["audio"]["duration"]) == pytest.approx(seconds, abs=0.05)
    assert result.pictures == int(streams["video"]["nb_read_frames"])


def test_a_title_the_disc_lacks_raises(dvd_discs, tmp_path):
    with pytest.raises(duvizeziru.Error, match="title 5: the disc has titles 1-2"):
        duvizeziru.convert(os.path.join(dvd_discs, "disc"), str(tmp_path / "none.mp4"), title=5)
