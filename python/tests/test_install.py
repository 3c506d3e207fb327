"""The package as cmake --install lays it out: importable from the prefix's
site folder, its extension finding the library installed beside it."""

import os
import subprocess
import sys

import pytest

from conftest import data_path

BUILD_ROOT = os.environ.get("ZE_BUILD_ROOT")
pytestmark = pytest.mark.skipif(not BUILD_ROOT, reason="needs the build tree (run through ctest)")


@pytest.fixture(scope="module")
def prefix(tmp_path_factory):
    prefix = tmp_path_factory.mktemp("prefix")
    subprocess.run(
        [os.environ["ZE_CMAKE_COMMAND"], "--install", BUILD_ROOT, "--prefix", str(prefix)],
        check=True, capture_output=True,
    )
    return prefix


def installed_package(prefix):
    return prefix / os.environ["ZE_PYTHON_INSTALL_DIR"] / "duvizeziru"


def run_installed(prefix, code):
    # Nothing of the build tree on the way: only the prefix's site folder.
    env = {k: v for k, v in os.environ.items() if k not in ("PYTHONPATH", "LD_LIBRARY_PATH")}
    env["PYTHONPATH"] = str(installed_package(prefix).parent)
    return subprocess.run([sys.executable, "-c", code], env=env, capture_output=True, text=True)


def test_the_installed_package_works(prefix):
    run = run_installed(
        prefix,
        "import duvizeziru, sys\n"
        "print(duvizeziru.__file__)\n"
        f"with duvizeziru.Decoder({data_path('decoder_two_video.mkv')!r}) as d:\n"
        "    print(sum(1 for _ in d.video_frames()))\n"
        "print(any('.mp4' in p['default_for'] for p in duvizeziru.profiles()))\n",
    )
    assert run.returncode == 0, run.stderr
    location, pictures, has_catalogue = run.stdout.split()
    assert location == str(installed_package(prefix) / "__init__.py")
    assert pictures == "25"
    # The installed library reads the catalogue installed with it.
    assert has_catalogue == "True"


def test_the_extension_finds_the_installed_library(prefix):
    (extension,) = installed_package(prefix).glob("_duvizeziru*.so")
    dynamic = subprocess.run(["readelf", "-d", str(extension)], check=True, capture_output=True, text=True).stdout
    assert "(RUNPATH)" in dynamic
    assert "[$ORIGIN/" in dynamic
    resolved = subprocess.run(["ldd", str(extension)], env={"PATH": os.environ["PATH"]}, check=True,
                              capture_output=True, text=True).stdout
    library = os.path.realpath(prefix / os.environ["ZE_INSTALL_LIBDIR"] / "libduvizeziru.so")
    lines = [line for line in resolved.splitlines() if "libduvizeziru.so" in line]
    assert len(lines) == 1 and os.path.realpath(lines[0].split("=>")[1].split("(")[0].strip()) == library
