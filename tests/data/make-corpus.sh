#!/usr/bin/env bash
# Makes the corrupt-media corpus from the good fixtures in tests/data/: the
# kinds of damage a converter meets on users' disks. The same fixtures always
# give the same files (every random choice is seeded).
#
#   tests/data/make-corpus.sh OUT_DIR
#
# OUT_DIR (in the build tree) is emptied and refilled; nothing is committed.
set -euo pipefail

out=${1:?usage: make-corpus.sh OUT_DIR}
data=$(cd "$(dirname "$0")" && pwd)
rm -rf "$out"
mkdir -p "$out"

python3 - "$data" "$out" <<'PY'
import pathlib
import random
import struct
import sys

data, out = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2])

# One small fixture of each container and of each built-in decoder's format.
SOURCES = [
    "decoder_mpeg2_ac3.mpg",      # MPEG-2 + AC-3, built-in decoders
    "converter_rate_25.mp4",      # H.264 + AAC in MP4
    "frames_testsrc_176x144.mkv", # Matroska video
    "codecs/cues_text.mkv",       # Matroska with text subtitles
    "decoder_text.srt",           # bare SubRip
    "converter_audio_only.mp3",   # audio only
    "decoder_dts.dts",            # bare DTS
    "codecs/ac3_stereo.ac3",      # bare AC-3
    "decoder_two_audio.mka",      # two audio streams
    "decoder_data_only.ts",       # transport stream without media
]

def write(name, payload):
    (out / name).write_bytes(bytes(payload))

def stem(source):
    return pathlib.Path(source).name.replace(".", "_")

def suffix(source):
    return pathlib.Path(source).suffix

for index, source in enumerate(SOURCES):
    good = (data / source).read_bytes()
    base, ext = stem(source), suffix(source)
    rng = random.Random(1000 + index)
    # Cut short: inside the header, early, in the middle, just before the end.
    for label, at in (("hdr", 7), ("10pc", len(good) // 10), ("50pc", len(good) // 2),
                      ("end", len(good) - 1)):
        write(f"{base}.trunc-{label}{ext}", good[:at])
    # Bit flips at seeded positions: a few, many, and a burst in the header.
    for label, flips, span in (("few", 4, len(good)), ("many", 256, len(good)),
                               ("head", 32, min(len(good), 512))):
        damaged = bytearray(good)
        for _ in range(flips):
            position = rng.randrange(span)
            damaged[position] ^= 1 << rng.randrange(8)
        write(f"{base}.flip-{label}{ext}", damaged)
    # The first kilobyte zeroed: the container is not recognisable any more.
    zeroed = bytearray(good)
    zeroed[:1024] = bytes(min(1024, len(good)))
    write(f"{base}.zerohead{ext}", zeroed)
    # A run of garbage over the middle, as from a bad sector.
    garbage = bytearray(good)
    middle = len(good) // 2
    garbage[middle:middle + 4096] = bytes(rng.randrange(256) for _ in range(min(4096, len(good) - middle)))
    write(f"{base}.badsector{ext}", garbage)

# The right content behind the wrong name.
for source, wrong in (("decoder_mpeg2_ac3.mpg", ".mkv"), ("converter_rate_25.mp4", ".srt"),
                      ("decoder_text.srt", ".mp4"), ("converter_audio_only.mp3", ".ac3"),
                      ("codecs/ac3_stereo.ac3", ".dts"), ("decoder_dts.dts", ".mpg"),
                      ("frames_testsrc_176x144.mkv", ".txt")):
    write(f"{stem(source)}.renamed{wrong}", (data / source).read_bytes())

# Nothing at all, under the names of every kind.
for ext in (".mkv", ".mp4", ".mpg", ".srt", ".ac3", ".dts", ".mp3", ".txt"):
    write(f"empty{ext}", b"")

# Headers that declare far more than the file holds.
mp4 = bytearray((data / "converter_rate_25.mp4").read_bytes())
for box, label in ((b"mdat", "mdat"), (b"moov", "moov"), (b"stsz", "stsz")):
    damaged = bytearray(mp4)
    at = damaged.find(box)
    if at >= 4:
        if box == b"stsz":
            # version/flags, sample size 0, then the sample count.
            damaged[at + 12:at + 16] = struct.pack(">I", 0x7FFFFFFF)
        else:
            damaged[at - 4:at] = struct.pack(">I", 0xFFFFFFF0)
    write(f"huge-{label}.mp4", damaged)
# A 64-bit box size of 2^62 on the media data.
damaged = bytearray(mp4)
at = damaged.find(b"mdat")
damaged[at - 4:at + 4] = struct.pack(">I", 1) + b"mdat"
damaged[at + 4:at + 12] = struct.pack(">Q", 1 << 62)
write("huge-mdat64.mp4", damaged)
# A Matroska segment whose size is the largest 8-byte number.
mkv = bytearray((data / "frames_testsrc_176x144.mkv").read_bytes())
at = mkv.find(b"\x18\x53\x80\x67")
if at >= 0:
    mkv[at + 4:at + 12] = b"\x01\xff\xff\xff\xff\xff\xff\xfe"
write("huge-segment.mkv", mkv)
# WAV headers declaring 4 GB of data, 65535 channels or a zero block size
# over a few real samples.
samples = bytes(random.Random(7).randrange(256) for _ in range(4000))
def wav(channels, rate, bits, declared):
    block = channels * bits // 8
    return (b"RIFF" + struct.pack("<I", 0xFFFFFFFF) + b"WAVEfmt " +
            struct.pack("<IHHIIHH", 16, 1, channels, rate, (rate * block) & 0xFFFFFFFF, block & 0xFFFF, bits) +
            b"data" + struct.pack("<I", declared) + samples)
write("huge-data.wav", wav(2, 48000, 16, 0xFFFFFFF0))
write("huge-channels.wav", wav(65535, 48000, 16, 0xFFFFFFF0))
write("huge-rate.wav", wav(2, 0x7FFFFFFF, 16, 4000))
# A SubRip cue that lasts for ever and one with a line of a megabyte.
write("huge-cue.srt", b"1\n00:00:00,000 --> 99:59:59,999\nfor ever\n\n"
      b"2\n00:00:01,000 --> 00:00:02,000\n" + b"x" * (1 << 20) + b"\n\n")
PY

# Damaged DVD-Video discs (folders and an image): garbled IFO files, an image
# without VIDEO_TS, a VOB cut short, a disc whose packs are scrambled.
"$data/make-dvd.sh" "$out/.dvd"
for disc in "$out/.dvd/hostile/"*; do mv "$disc" "$out/dvd-$(basename "$disc")"; done
rm -rf "$out/.dvd"
ls "$out" | wc -l
