#!/usr/bin/env python3
"""Writes the VP8/VP9 speed section of bench/RESULTS.md from bench/vpx_speed.sh's runs.

vpx_speed_report.py RESULTS OUTPUTS SECONDS RUNS RESULTS_MD [LOAD_BEFORE LOAD_AFTER]
    RESULTS: one line per run (job, tool, round, wall s); OUTPUTS: the first
    round's output of each job and tool; LOAD_*: the load averages at the
    start and at the end. The section between the markers is
    replaced (appended when RESULTS_MD has none); the rest of the file stays.
vpx_speed_report.py --carry FROM TO
    copies FROM's section into TO (for a report that rewrites the whole file).
"""
import collections
import json
import os
import statistics
import subprocess
import sys

BEGIN = '<!-- vpx speed section: bench/vpx_speed.sh -->'
END = '<!-- end of vpx speed section -->'


def rows(path):
    with open(path) as f:
        return [line.rstrip('\n').split('\t') for line in f if line.strip()]


def probe(output, seconds):
    """What the output holds, as one line."""
    r = subprocess.run(['ffprobe', '-v', 'error', '-show_streams', '-of', 'json', output],
                       capture_output=True, text=True)
    streams = json.loads(r.stdout or '{}').get('streams', [])
    k = subprocess.run(['ffprobe', '-v', 'error', '-select_streams', 'v:0', '-show_entries',
                        'packet=size,flags', '-of', 'csv=p=0', output], capture_output=True, text=True)
    packets = [line.split(',') for line in k.stdout.splitlines() if ',' in line]
    bits = sum(int(p[0]) for p in packets) * 8
    keys = sum(1 for p in packets if 'K' in p[1])
    parts = []
    for s in streams:
        if s.get('codec_type') == 'video':
            parts.append(f'{s["codec_name"]} {s["width"]}x{s["height"]} {s.get("pix_fmt")} {len(packets)} pictures, '
                         f'{keys} key frames, {bits / seconds / 1000:.0f} kbit/s')
        elif s.get('codec_type') == 'audio':
            parts.append(f'{s["codec_name"]} {s["sample_rate"]} Hz {s["channels"]} ch')
    return '; '.join(parts)


def spread(values):
    return f'{statistics.median(values):.2f} ({min(values):.2f}–{max(values):.2f})'


def section(results, outputs, seconds, runs, loads=None):
    walls = collections.defaultdict(dict)
    for job, tool, rnd, wall in rows(results):
        walls[(job, tool)][rnd] = float(wall)
    load = (f' Load average (1, 5, 15 min) {loads[0]} at the start and {loads[1]} at the end.'
            if loads and all(loads) else '')
    lines = [BEGIN, '## VP8 and VP9 speed', '',
             f'Made by `bench/vpx_speed.sh --runs {runs} --seconds {seconds}` on {os.cpu_count()} cores shared '
             f'with other work.{load} The WebM profiles\' defaults against the ffmpeg CLI with `-deadline good '
             '-cpu-used 4` (VP9 also `-row-mt 1`), the same bitrate and `-g 250` (ours: key frames at most 10 s '
             'apart). The ffmpeg CLI gives libvpx every core (15 here, at most 16); ours gives VP8 two threads '
             '(libvpx\'s VP8 threads wait for each other by spinning: more are slower on a busy machine and keep '
             'less detail, so the two VP8 streams differ) and VP9 every core with row threading. Wall time is the median (min–max) of the rounds, the first tool '
             'alternating; ratio is ours/ffmpeg, the median of the rounds\' ratios (below 1: ours is faster).', '',
             '| job | tool | wall s | ratio |', '|---|---|---|---|']
    jobs = []
    for job, tool in walls:
        if job not in jobs:
            jobs.append(job)
    for job in jobs:
        ours, peer = walls[(job, 'duvizeziru')], walls[(job, 'ffmpeg')]
        ratios = [ours[r] / peer[r] for r in ours if r in peer and peer[r] > 0]
        lines.append(f'| {job} | duvizeziru | {spread(list(ours.values()))} |  |')
        lines.append(f'| {job} | ffmpeg | {spread(list(peer.values()))} | {statistics.median(ratios):.2f} |')
    lines += ['', 'What each output holds (first round, ffprobe):', '']
    for job, tool, output in rows(outputs):
        lines.append(f'- {job}, {tool}: {probe(output, float(seconds))}')
    lines.append(END)
    return '\n'.join(lines) + '\n'


def split(path):
    """The text before the section, the section, and the text after it."""
    text = open(path).read() if os.path.exists(path) else ''
    a, b = text.find(BEGIN), text.find(END)
    if a < 0 or b < 0:
        return text, '', ''
    return text[:a], text[a:b + len(END) + 1], text[b + len(END) + 1:]


def write(target, new_section):
    before, _, after = split(target)
    if before and not before.endswith('\n\n'):
        before += '\n'
    with open(target, 'w') as f:
        f.write(before + new_section + after)


def main():
    if sys.argv[1] == '--carry':
        kept = split(sys.argv[2])[1]
        if kept:
            write(sys.argv[3], kept)
        return
    results, outputs, seconds, runs, target = sys.argv[1:6]
    write(target, section(results, outputs, seconds, runs, sys.argv[6:8]))


if __name__ == '__main__':
    main()
