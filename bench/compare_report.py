#!/usr/bin/env python3
"""Writes bench/RESULTS.md from the runs bench/compare.sh recorded.

compare_report.py RESULTS SETTINGS SECONDS RUNS LOAD_BEFORE LOAD_AFTER

RESULTS holds one line per run (job, tool, round, wall s, CPU s, peak KB);
SETTINGS one line per job and tool (job, tool, output, log) from the first
round, whose outputs are read back here for the settings each tool used.
"""
import collections
import glob
import json
import math
import os
import platform
import re
import statistics
import subprocess
import sys

OURS = 'duvizeziru'
# x264 options that only say how the work is spread over threads.
THREAD_OPTIONS = {'threads', 'lookahead_threads', 'sliced_threads'}
# Log lines that mention errors without being about the job: HandBrake
# probing for disc structures, and counts of zero errors.
NOISE = r'udfread|disc\.c|bdmv|[^1-9]0 errors|0 decoder errors'
# Stream fields that make two outputs the same job.
STREAM_FIELDS = {
    'video': ['codec_name', 'width', 'height', 'display_aspect_ratio', 'r_frame_rate', 'pix_fmt'],
    'audio': ['codec_name', 'sample_rate', 'channels'],
}


def read_rows(path):
    with open(path) as f:
        return [line.rstrip('\n').split('\t') for line in f if line.strip()]


def spread(values, fmt):
    return f'{fmt(statistics.median(values))} ({fmt(min(values))}–{fmt(max(values))})'


def media_file(path):
    if os.path.isdir(path):
        files = sorted(glob.glob(os.path.join(path, '*')))
        return files[0] if files else None
    return path if os.path.exists(path) else None


def probe(path):
    out = subprocess.run(['ffprobe', '-v', 'error', '-show_streams', '-show_format', '-of', 'json', path],
                         capture_output=True, text=True).stdout
    try:
        return json.loads(out)
    except json.JSONDecodeError:
        return {}


def x264_options(path):
    with open(path, 'rb') as f:
        data = f.read(4 << 20)
    match = re.search(rb'x264 - core (\d+).*?options: ([^\x00]*)', data, re.S)
    if not match:
        return None
    pairs = (item.split(b'=', 1) for item in match.group(2).split() if b'=' in item)
    return {k.decode(): v.decode(errors='replace') for k, v in pairs}


def lame_version(path):
    with open(path, 'rb') as f:
        data = f.read(1 << 16)
    match = re.search(rb'(LAME\d\.\d+)', data)
    return match.group(1).decode() if match else None


def describe(path):
    """What a tool's output holds: streams, bitrates and encoder strings."""
    media = media_file(path)
    if not media:
        return None
    info = probe(media)
    streams = {}
    for s in info.get('streams', []):
        kind = s.get('codec_type')
        if kind in STREAM_FIELDS and kind not in streams:
            streams[kind] = {k: s.get(k) for k in STREAM_FIELDS[kind]}
            streams[kind]['bit_rate'] = s.get('bit_rate')
    encoders = []
    x264 = x264_options(media)
    lame = lame_version(media)
    if lame:
        encoders.append(lame)
    tag = info.get('format', {}).get('tags', {}).get('encoder')
    if tag:
        encoders.append(tag)
    return {'streams': streams, 'x264': x264, 'encoders': encoders}


def log_warnings(path):
    if not os.path.exists(path):
        return []
    with open(path, errors='replace') as f:
        lines = [l.strip() for l in f if re.search(r'warn|invalid|ignor|reject|error', l, re.I)
                 and not re.search(NOISE, l)]
    return lines[:4]


def stream_text(streams):
    parts = []
    for kind in ('video', 'audio'):
        s = streams.get(kind)
        if not s:
            continue
        if kind == 'video':
            text = f"{s['codec_name']} {s['width']}x{s['height']} {s['display_aspect_ratio']} {s['r_frame_rate']} {s['pix_fmt']}"
        else:
            text = f"{s['codec_name']} {s['sample_rate']} Hz {s['channels']} ch"
        if s.get('bit_rate'):
            text += f" {int(s['bit_rate']) // 1000} kbit/s"
        parts.append(text)
    return '; '.join(parts)


def square(video):
    """The display aspect, with a picture of no stated aspect taken as square pixels."""
    if video.get('display_aspect_ratio'):
        return video['display_aspect_ratio']
    w, h = int(video['width']), int(video['height'])
    return f'{w // math.gcd(w, h)}:{h // math.gcd(w, h)}'


def differences(ours, peer):
    found = []
    for kind, fields in STREAM_FIELDS.items():
        a, b = ours['streams'].get(kind), peer['streams'].get(kind)
        if bool(a) != bool(b):
            found.append(f'{kind} stream {"missing" if a else "extra"}')
            continue
        for field in fields if a else []:
            if a[field] != b[field] and not (field == 'display_aspect_ratio' and square(a) == square(b)):
                found.append(f'{kind} {field} {b[field]} (ours {a[field]})')
    if ours['x264'] and peer['x264']:
        for key in sorted(set(ours['x264']) | set(peer['x264'])):
            if key in THREAD_OPTIONS:
                continue
            a, b = ours['x264'].get(key), peer['x264'].get(key)
            if a != b:
                found.append(f'x264 {key}={b} (ours {a})')
    return found


def main():
    results, settings, seconds, runs, load_before, load_after = sys.argv[1:7]
    runs_by = collections.OrderedDict()
    for job, tool, rnd, wall, cpu, rss in read_rows(results):
        runs_by.setdefault(job, collections.OrderedDict()).setdefault(tool, {})[int(rnd)] = (
            float(wall), float(cpu), int(rss) / 1024)
    outputs = collections.defaultdict(dict)
    for job, tool, target, log in read_rows(settings):
        outputs[job][tool] = (target, log)

    cpu = subprocess.run(['sh', '-c', "grep -m1 'model name' /proc/cpuinfo | cut -d: -f2"],
                         capture_output=True, text=True).stdout.strip()
    print('# Benchmark results\n')
    print(f'Made by `bench/compare.sh --runs {runs} --seconds {seconds}` on {cpu}, {os.cpu_count()} cores, '
          f'{platform.platform()}.')
    print(f'Load average (1, 5, 15 min) {load_before} at the start and {load_after} at the end: the machine is '
          'shared, so absolute times move with its load; the rounds alternate the tools so that each ratio '
          'compares runs made under the same load.\n')
    print(f'Inputs are clips of {seconds} s (the 1080p one {int(seconds) // 2} s) written by the ffmpeg CLI. '
          f'Each job ran its tools in turn, {runs} rounds, each round starting with the next tool. Figures are the median and (min–max) over those '
          'runs, timed by GNU time: wall and CPU (user + system) seconds, peak resident memory. Ratios are '
          'ours / peer, the median of the rounds\' ratios: below 1 means ours is faster or uses less.\n')
    print('| job | tool | wall s | CPU s | peak MB | wall ratio | CPU ratio |')
    print('|---|---|---|---|---|---|---|')
    for job, tools in runs_by.items():
        ours = tools.get(OURS, {})
        for tool, rounds in tools.items():
            walls = [r[0] for r in rounds.values()]
            cpus = [r[1] for r in rounds.values()]
            rss = [r[2] for r in rounds.values()]
            ratio_wall = ratio_cpu = ''
            if tool != OURS and ours:
                common = [k for k in rounds if k in ours]
                if common:
                    ratio_wall = f'{statistics.median(ours[k][0] / rounds[k][0] for k in common):.2f}'
                    ratio_cpu = f'{statistics.median(ours[k][1] / max(rounds[k][1], 1e-3) for k in common):.2f}'
            print(f'| {job} | {tool} | {spread(walls, lambda v: f"{v:.2f}")} | '
                  f'{spread(cpus, lambda v: f"{v:.2f}")} | {spread(rss, lambda v: f"{v:.0f}")} | '
                  f'{ratio_wall} | {ratio_cpu} |')

    print('\n## Settings each tool used\n')
    print('Read back from the first round\'s outputs: the streams as ffprobe describes them, the encoder '
          'strings in the files (x264 writes its full options into the stream), and any warning in the '
          'tool\'s own log. Every setting that differs from ours is listed; x264\'s thread options are left '
          'out (they only spread the same work).\n')
    not_like = []
    for job, tools in outputs.items():
        described = {tool: describe(target) for tool, (target, _) in tools.items()}
        if not any(described.values()):
            continue
        print(f'- **{job}**')
        ours = described.get(OURS)
        for tool, (target, log) in tools.items():
            d = described[tool]
            if not d:
                continue
            line = f'  - {tool}: {stream_text(d["streams"])}'
            if d['encoders']:
                line += f' — {", ".join(d["encoders"])}'
            if d['x264']:
                x = d['x264']
                keys = ['keyint', 'keyint_min', 'bframes', 'b_adapt', 'ref', 'subme', 'me', 'rc', 'bitrate',
                        'vbv_maxrate', 'vbv_bufsize']
                line += ' — x264 ' + ' '.join(f'{k}={x[k]}' for k in keys if k in x)
            print(line)
            for warning in log_warnings(log):
                print(f'    - log: `{warning[:160]}`')
            if ours and tool != OURS and tool != 'before':
                diff = differences(ours, d)
                if diff:
                    print(f'    - differs from ours: {"; ".join(diff)}')
                    not_like.append(f'{job}, {tool}: {"; ".join(diff)}')

    print('\n## Not like for like\n')
    print('- Peak memory of a job run through a shell pipeline or xargs (the bare decoders, the batches) is '
          'the largest single process, not the sum of those running at once.')
    print('- The bare decoders (`mpeg2dec`, `a52dec`) get their streams from `ffmpeg -c copy`, whose '
          'demuxing is counted with them; both run at once, as ours decodes video and audio on two threads.')
    print('- DPG has no peer that writes it: those jobs are ours alone.')
    print('- Ours writes each output beside its final name, flushes it to disk (fsync) and renames it into '
          'place; the peers write straight to the name and leave flushing to the system. On the short '
          'jobs that wait is a visible part of the wall time (the CPU time does not include it).')
    print('- HandBrake is asked for `min-keyint=7`, what x264 makes of the `-keyint_min 25` that ours and '
          'ffmpeg ask for with `keyint=12` (HandBrake refuses a minimum above the maximum).')
    if not not_like:
        print('- The settings read back from the outputs agree with ours everywhere else.')
    for item in not_like:
        print(f'- {item}')


if __name__ == '__main__':
    main()
