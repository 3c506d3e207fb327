#!/usr/bin/env python3
"""Thumbnails of a media file: tells what the file holds, then takes a few
pictures spread over its length, prints their mean colour and, given a
folder, saves them there as PPM images.

    PYTHONPATH=build/python python3 examples/python/thumbnails.py FILE [FOLDER] [--count N]
"""

import argparse
import os
import sys

import duvizeziru


def save_ppm(path, picture):
    height, width, _ = picture.shape
    with open(path, "wb") as out:
        out.write(b"P6\n%d %d\n255\n" % (width, height))
        out.write(picture.tobytes())


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("file")
    parser.add_argument("folder", nargs="?")
    parser.add_argument("--count", type=int, default=4)
    args = parser.parse_args()

    try:
        facts = duvizeziru.probe(args.file)
        streams = ", ".join(f"{s['type']} {s.get('codec') or '?'}" for s in facts["streams"])
        print(f"{args.file}: {facts['length_seconds']:.2f} s, {facts['size_bytes']} bytes: {streams}")
        with duvizeziru.Decoder(args.file) as d:
            if d.video_stream < 0:
                print("no video to take pictures of")
                return 1
            print(f"video {d.width}x{d.height} (shown {d.display_width} wide) at {d.frame_rate:.3f} fps")
            for n in range(args.count):
                seconds = d.length * (n + 0.5) / args.count
                picture = d.snapshot(seconds)
                r, g, b = picture.reshape(-1, 3).mean(axis=0)
                line = f"{seconds:8.3f} s  mean colour {r:6.1f} {g:6.1f} {b:6.1f}"
                if args.folder:
                    path = os.path.join(args.folder, f"thumbnail-{n + 1:02d}.ppm")
                    save_ppm(path, picture)
                    line += f"  -> {path}"
                print(line)
    except duvizeziru.Error as e:
        print(f"thumbnails: {e}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
