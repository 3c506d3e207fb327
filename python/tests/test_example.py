"""The Python example, examples/python/thumbnails.py, run as a user runs it."""

import os
import re
import subprocess
import sys

from conftest import counter_level, data_path

EXAMPLE = os.path.join(os.path.dirname(__file__), "..", "..", "examples", "python", "thumbnails.py")


def run_example(*args):
    return subprocess.run([sys.executable, EXAMPLE, *args], capture_output=True, text=True)


def test_thumbnails_tell_the_picture_at_each_time(counter_clip, tmp_path):
    run = run_example(counter_clip, str(tmp_path), "--count", "4")
    assert run.returncode == 0, run.stderr
    assert f"10.00 s, {os.path.getsize(counter_clip)} bytes: video h264, audio AAC (Advanced Audio Coding)" in run.stdout
    assert "video 80x64" in run.stdout
    rows = re.findall(r"^\s*([\d.]+) s\s+mean colour\s+([\d.]+)\s+([\d.]+)\s+([\d.]+)\s+-> (\S+)$", run.stdout, re.M)
    assert [float(r[0]) for r in rows] == [1.25, 3.75, 6.25, 8.75]
    for seconds, red, green, blue, path in rows:
        assert abs(float(red) - counter_level(float(seconds))) < 2
        assert red == green == blue
        # The saved image, read back by ffmpeg, is the picture printed.
        grey = subprocess.run(
            ["ffmpeg", "-v", "error", "-i", path, "-f", "rawvideo", "-pix_fmt", "gray", "-"],
            check=True, capture_output=True,
        ).stdout
        assert len(grey) == 80 * 64
        assert abs(sum(grey) / len(grey) - float(red)) < 1


def test_thumbnails_of_an_unreadable_file_fail_plainly():
    run = run_example(data_path("decoder_random.bin"))
    assert run.returncode == 1
    assert run.stderr.startswith("thumbnails: cannot read")
    assert "Traceback" not in run.stderr
