#!/usr/bin/env bash
# Makes the DVD-Video fixtures with Debian's tools: two MPEG-2 program
# streams by the ffmpeg CLI, authored by dvdauthor into one title set of two
# titles, an image of it by genisoimage, the same disc with its title VOB
# split in two files, and damaged discs.
#
#   tests/data/make-dvd.sh OUT_DIR
#
# OUT_DIR/disc          folder holding VIDEO_TS: title 1 (2 s, 2 chapters, a
#                       test pattern, 440 Hz) and title 2 (3 s, 3 chapters, a
#                       white picture and a beep at every whole second)
# OUT_DIR/disc.iso      its image
# OUT_DIR/split         the same disc, VTS_01_1.VOB cut at a sector boundary
#                       inside title 2 into VTS_01_1.VOB and VTS_01_2.VOB
# OUT_DIR/joined        one title of both programs (5 s), each VOB with its
#                       own clock starting at 0.5 s: flashes at 2, 3 and 4 s
# OUT_DIR/hostile/      damaged-ifo (every IFO and BUP of the title set
#                       garbled), no-video-ts.iso (an image of other files),
#                       truncated-vob (the VOB cut in half), encrypted (every
#                       pack marked scrambled, as a CSS disc read without keys);
#                       and two that still play: damaged-ifo-backup-good (the
#                       IFO garbled, its BUP intact), bad-sectors-vob (bursts
#                       of garbage inside the VOB)
# OUT_DIR is made afresh; it appears complete or not at all.
set -euo pipefail

out=${1:?usage: make-dvd.sh OUT_DIR}
work="$out.work.$$"
rm -rf "$work"
mkdir -p "$work"
trap 'rm -rf "$work"' EXIT
cd "$work"

ff() { ffmpeg -nostdin -v error -y "$@"; }
# The test pattern's tone is quiet: only title 2's beeps count as beeps.
ff -f lavfi -i "testsrc=s=720x576:r=25:d=2" -f lavfi -i "sine=f=440:sample_rate=48000:d=2,volume=0.1" \
  -ac 2 -target pal-dvd -b:v 1500k short.mpg
ff -f lavfi -i "color=black:s=720x576:r=25:d=3,drawbox=color=white:t=fill:enable='lt(mod(t+0.001\,1)\,0.02)'" \
  -f lavfi -i "sine=f=1000:sample_rate=48000:d=3,volume=6,volume=volume=0:enable='gte(mod(t\,1)\,0.04)'" \
  -ac 2 -target pal-dvd -b:v 1500k flash.mpg

cat > dvd.xml <<'XML'
<dvdauthor dest="disc">
  <vmgm />
  <titleset>
    <titles>
      <audio lang="en"/>
      <pgc><vob file="short.mpg" chapters="0,1"/></pgc>
      <pgc><vob file="flash.mpg" chapters="0,1,2"/></pgc>
    </titles>
  </titleset>
</dvdauthor>
XML
cat > joined.xml <<'XML'
<dvdauthor dest="joined">
  <vmgm />
  <titleset>
    <titles>
      <audio lang="en"/>
      <pgc><vob file="short.mpg"/><vob file="flash.mpg"/></pgc>
    </titles>
  </titleset>
</dvdauthor>
XML
for xml in dvd.xml joined.xml; do
  VIDEO_FORMAT=PAL dvdauthor -x $xml >dvdauthor.log 2>&1 || { cat dvdauthor.log >&2; exit 1; }
done
genisoimage -quiet -dvd-video -V DUVIZEZIRU -o disc.iso disc

mkdir -p hostile/empty
echo "no disc here" > hostile/empty/README.TXT
genisoimage -quiet -udf -o hostile/no-video-ts.iso hostile/empty
rm -rf hostile/empty
cp -r disc split
cp -r disc hostile/damaged-ifo
cp -r disc hostile/truncated-vob
cp -r disc hostile/encrypted
cp -r disc hostile/damaged-ifo-backup-good
cp -r disc hostile/bad-sectors-vob

python3 - <<'PY'
import os
import random

SECTOR = 2048

def vob(folder):
    return os.path.join(folder, "VIDEO_TS", "VTS_01_1.VOB")

# Split 80% of the way in: inside title 2, which follows title 1's 2 s.
whole = open(vob("split"), "rb").read()
cut = (len(whole) // SECTOR) * 4 // 5 * SECTOR
open(vob("split"), "wb").write(whole[:cut])
open(os.path.join("split", "VIDEO_TS", "VTS_01_2.VOB"), "wb").write(whole[cut:])

rng = random.Random(23)
for folder, name in (("damaged-ifo", "VTS_01_0.IFO"), ("damaged-ifo", "VTS_01_0.BUP"),
                     ("damaged-ifo-backup-good", "VTS_01_0.IFO")):
    path = os.path.join("hostile", folder, "VIDEO_TS", name)
    data = bytearray(open(path, "rb").read())
    for i in range(len(data)):
        data[i] = rng.randrange(256)
    open(path, "wb").write(data)

data = bytearray(whole)
for burst in range(8):
    at = rng.randrange(len(data) - 4096)
    data[at:at + 4096] = bytes(rng.randrange(256) for _ in range(4096))
open(vob("hostile/bad-sectors-vob"), "wb").write(data)

open(vob("hostile/truncated-vob"), "wb").write(whole[: len(whole) // 2])

# The PES scrambling bits of every video, audio and private stream 1 packet.
data = bytearray(whole)
for at in range(0, len(data), SECTOR):
    if data[at:at + 4] != b"\x00\x00\x01\xba":
        continue
    pos = at + 14 + (data[at + 13] & 7)
    while pos + 7 <= at + SECTOR and data[pos:pos + 3] == b"\x00\x00\x01":
        stream, length = data[pos + 3], (data[pos + 4] << 8) | data[pos + 5]
        if (stream == 0xBD or 0xC0 <= stream <= 0xEF) and data[pos + 6] & 0xC0 == 0x80:
            data[pos + 6] |= 0x10
        pos += 6 + length
open(vob("hostile/encrypted"), "wb").write(data)
PY

rm -f short.mpg flash.mpg dvd.xml joined.xml dvdauthor.log
cd - >/dev/null
trap - EXIT
rm -rf "$out"
mv "$work" "$out"
