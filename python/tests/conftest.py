"""Fixtures of the Python package's tests: inputs written at test time by the
ffmpeg CLI, the committed ones in tests/data, and ffprobe as the reader."""

import json
import os
import subprocess

import pytest

DATA_DIR = os.environ.get("ZE_TEST_DATA_DIR", os.path.join(os.path.dirname(__file__), "..", "..", "tests", "data"))


def data_path(name):
    return os.path.join(DATA_DIR, name)


def run_ffmpeg(*args):
    subprocess.run(["ffmpeg", "-nostdin", "-v", "error", "-y", *args], check=True)


def ffprobe(path):
    out = subprocess.run(
        ["ffprobe", "-v", "error", "-print_format", "json", "-show_format", "-show_streams", "-count_frames", path],
        check=True, capture_output=True,
    ).stdout
    return json.loads(out)


# One colour the whole clip long, so every picture has a known value.
SOLID_RGB = (200, 40, 90)
SOLID_SIZE = (64, 48)
SOLID_RATE = 25
SOLID_FRAMES = 30


@pytest.fixture(scope="session")
def solid_clip(tmp_path_factory):
    path = str(tmp_path_factory.mktemp("clips") / "solid.mkv")
    colour = "0x%02x%02x%02x" % SOLID_RGB
    run_ffmpeg(
        "-f", "lavfi", "-i", f"color=c={colour}:s={SOLID_SIZE[0]}x{SOLID_SIZE[1]}:r={SOLID_RATE}",
        "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000",
        "-frames:v", str(SOLID_FRAMES), "-t", str(SOLID_FRAMES / SOLID_RATE),
        "-c:v", "ffv1", "-pix_fmt", "yuv444p", "-c:a", "flac", path,
    )
    return path


@pytest.fixture(scope="session")
def counter_clip(tmp_path_factory):
    """Ten seconds whose pictures change every second (luma 20, 40, 60, ...:
    counter_level), a key frame every 25 pictures, and a stereo tone."""
    path = str(tmp_path_factory.mktemp("clips") / "counter.mp4")
    run_ffmpeg(
        "-f", "lavfi", "-i", "color=c=black:s=80x64:r=25:d=10,geq=lum='20+20*floor(T)':cb=128:cr=128",
        "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=10",
        "-c:v", "libx264", "-preset", "ultrafast", "-qp", "0", "-g", "25", "-pix_fmt", "yuv420p",
        "-c:a", "aac", "-ac", "2", path,
    )
    return path


def counter_level(seconds):
    """The grey an RGB conversion of counter_clip gives at a time: limited-range
    luma 20 + 20 * whole seconds, stretched to full range."""
    luma = 20 + 20 * int(seconds)
    return (luma - 16) * 255 / 219


@pytest.fixture(scope="session")
def dvd_discs(tmp_path_factory):
    """The DVD-Video discs of tests/data/make-dvd.sh: "disc" a folder holding
    VIDEO_TS with title 1 (2 s) and title 2 (3 s, the main one), "disc.iso"
    its image."""
    out = tmp_path_factory.mktemp("dvd") / "discs"
    subprocess.run([data_path("make-dvd.sh"), str(out)], check=True)
    return str(out)
