"""duvizeziru.profiles(): the catalogue every host offers."""

import json
import os
import subprocess

import pytest

import duvizeziru


def test_every_extension_has_its_default_profile():
    profiles = duvizeziru.profiles()
    by_name = {p["name"]: p for p in profiles}
    defaults = {ext: p["name"] for p in profiles for ext in p["default_for"]}
    assert defaults[".mp4"] == "mp4-h264-aac"
    assert defaults[".dpg"] == "dpg"
    mp4 = by_name["mp4-h264-aac"]
    assert mp4["available"] and mp4["unavailable_reason"] is None
    assert ".mp4" in mp4["extensions"]
    assert [v["codec"] for v in mp4["video"]] == ["h264"]
    assert mp4["video"][0]["default_bitrate"] in mp4["video"][0]["bitrates"]
    assert mp4["audio"][0]["default_sample_rate"] in mp4["audio"][0]["sample_rates"]


@pytest.mark.skipif("ZE_CONVERTER" not in os.environ, reason="the converter is not built")
def test_profiles_are_those_the_converter_lists():
    listed = json.loads(subprocess.run([os.environ["ZE_CONVERTER"], "profiles", "--json"], check=True,
                                       capture_output=True, text=True).stdout)
    ours = duvizeziru.profiles()
    assert [p["name"] for p in ours] == [p["name"] for p in listed]
    assert [p["available"] for p in ours] == [p["available"] for p in listed]


@pytest.mark.parametrize("text", [None, "{ not json", '{"profiles": [{"name": 5}]}'],
                         ids=["missing", "not-json", "malformed"])
def test_an_unreadable_catalogue_raises_naming_it(tmp_path, text):
    path = tmp_path / "profiles.json"
    if text is not None:
        path.write_text(text)
    with pytest.raises(duvizeziru.Error, match=str(path)):
        duvizeziru.profiles(path)
