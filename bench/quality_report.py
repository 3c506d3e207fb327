#!/usr/bin/env python3
"""Writes the quality section of bench/RESULTS.md from bench/quality.sh's runs.

quality_report.py RESULTS OUTPUTS SECONDS RUNS RESULTS_MD [LOADS ORDER]
    RESULTS: one line per run (job, tool, round, wall s); OUTPUTS: one line per
    job and tool from the first round (job, tool, source, output, bitrate
    asked, log); LOADS: one line per job (job, rounds, load average at its
    start and at its end); ORDER: the jobs' names in the table's order. The
    section between the quality markers of RESULTS_MD is replaced (appended
    when it has none); the rest of the file stays.
quality_report.py --carry FROM TO
    copies FROM's quality section into TO (for a report that rewrites the
    whole file).
"""
import collections
import hashlib
import os
import re
import statistics
import subprocess
import sys

BEGIN = '<!-- quality section: bench/quality.sh -->'
END = '<!-- end of quality section -->'
OURS = 'duvizeziru'
# x264 options that tell how the encoders differ in quality per bit.
X264_KEYS = ['keyint', 'keyint_min', 'scenecut', 'bframes', 'b_adapt', 'ref', 'subme', 'me', 'trellis',
             'rc', 'bitrate', 'vbv_maxrate', 'vbv_bufsize']
# x265's names for the same, and its adaptive quantisation and lookahead.
X265_KEYS = ['keyint', 'min-keyint', 'scenecut', 'bframes', 'b-adapt', 'ref', 'subme', 'me', 'rd', 'aq-mode',
             'rc-lookahead', 'rc', 'bitrate', 'vbv-maxrate', 'vbv-bufsize', 'frame-threads', 'pools']
# What differs in thread options only spreads the same work.
THREAD_KEYS = ('threads', 'lookahead_threads', 'frame-threads', 'pools', 'numa-pools', 'cpuid')


def read_rows(path):
    with open(path) as f:
        return [line.rstrip('\n').split('\t') for line in f if line.strip()]


def quality(output, source):
    """SSIM (all planes) and PSNR (average) of output against source, the
    output scaled to the source's size when it differs."""
    graph = ('[0:v]setpts=PTS-STARTPTS[o];[1:v]setpts=PTS-STARTPTS[s];'
             '[o][s]scale2ref=flags=bicubic[os][sr];[os]split[o1][o2];[sr]split[s1][s2];'
             '[o1][s1]ssim;[o2][s2]psnr')
    r = subprocess.run(['ffmpeg', '-nostdin', '-hide_banner', '-i', output, '-i', source,
                        '-lavfi', graph, '-f', 'null', '-'], capture_output=True, text=True)
    ssim = re.search(r'SSIM .* All:([0-9.]+)', r.stderr)
    psnr = re.search(r'PSNR .* average:([0-9.inf]+)', r.stderr)
    return (float(ssim.group(1)) if ssim else float('nan'), float(psnr.group(1)) if psnr else float('nan'))


def packets(output):
    r = subprocess.run(['ffprobe', '-v', 'error', '-select_streams', 'v:0', '-show_entries',
                        'packet=pts,size,flags', '-of', 'csv=p=0', output], capture_output=True, text=True)
    # AVI stores no presentation time for reordered pictures: such a file's
    # packets are counted in stored order instead of being left out.
    rows = []
    timed = True
    for index, line in enumerate(r.stdout.splitlines()):
        parts = line.split(',')
        if len(parts) < 3:
            continue
        timed = timed and parts[0] not in ('', 'N/A')
        rows.append((int(parts[0]) if timed else index, int(parts[1]), 'K' in parts[2]))
    if not timed:
        return [(i, size, key) for i, (_, size, key) in enumerate(rows)]
    return sorted(rows)


def video_facts(output, seconds):
    """The video bitrate reached, the key-frame distances and the share of B pictures."""
    rows = packets(output)
    bits = sum(size for _, size, _ in rows) * 8
    keys = [i for i, (_, _, key) in enumerate(rows) if key]
    gaps = [b - a for a, b in zip(keys, keys[1:])]
    r = subprocess.run(['ffprobe', '-v', 'error', '-select_streams', 'v:0', '-show_entries',
                        'frame=pict_type', '-of', 'csv=p=0', output], capture_output=True, text=True)
    types = [t.strip().rstrip(',') for t in r.stdout.splitlines() if t.strip().rstrip(',')]
    share_b = types.count('B') / len(types) if types else 0
    return {'bitrate': bits / seconds, 'keys': len(keys), 'longest_gap': max(gaps) if gaps else 0,
            'b_share': share_b, 'pictures': len(rows), 'size': size_of(output)}


def size_of(output):
    r = subprocess.run(['ffprobe', '-v', 'error', '-select_streams', 'v:0', '-show_entries',
                        'stream=width,height,sample_aspect_ratio', '-of', 'csv=p=0', output],
                       capture_output=True, text=True)
    parts = r.stdout.strip().split(',')
    if len(parts) < 2:
        return '?'
    aspect = parts[2] if len(parts) > 2 and parts[2] not in ('', 'N/A') else '1:1'
    return f'{parts[0]}x{parts[1]} pixel aspect {aspect}'


# What the jobs cannot make alike, whatever the encoder settings.
NOTES = [
    'DVD-like -> MP4: the source has 16:15 (PAL 4:3) pixels; all three keep its 720x576 pictures '
    'with that pixel aspect (HandBrake in its default anamorphic mode), so none scales. All three '
    'x264 runs overshoot the 2.5 Mbit/s alike on this woven, very detailed picture (one-pass ABR '
    'over 20 s).',
    'VP8 and VP9: HandBrake names libvpx speeds by presets; its "faster" is deadline good with cpu-used 4, '
    'the setting ours and the ffmpeg CLI use, and all three ask for key frames at most 250 pictures apart. '
    'VP8\'s output depends on libvpx\'s thread count: ours gives it 2 threads, the ffmpeg CLI every core '
    '(15 here, capped at 16), HandBrake half the cores and one (8), so the three VP8 streams differ though '
    'every other setting is alike; more threads keep less detail.',
    'MPEG-4 part 2: the ffmpeg CLI\'s defaults are a 12-picture group without B pictures, for its own '
    'encoder and for libxvid (FFmpeg hands libxvid its B-picture count, 0); HandBrake uses a 10 s group '
    'without B pictures and a rate tolerance of the bitrate times the frame rate, so it overshoots; ours '
    'a 10 s group with two B pictures (Xvid\'s own default). HandBrake writes Matroska, not AVI. '
    'Outputs are measured from their first picture: an AVI with B pictures starts them one picture late.',
    'MPEG-2 at 4 Mbit/s: the ffmpeg CLI\'s defaults are a 12-picture group without B pictures, '
    'HandBrake\'s a 10 s group without B pictures (overshooting as for MPEG-4); ours keeps MPEG-2\'s '
    '15-picture group with two B pictures. HandBrake has no MP2 encoder: its sound is MP3 at the same rate, '
    'in Matroska.',
    'HEVC and AV1: the three use the same encoder (x265, SVT-AV1) at the same preset, bitrate and '
    'key-frame distance; x265\'s options and SVT-AV1\'s configuration are printed above as each wrote them.',
    'DVD-like -> DVD: ffmpeg\'s pal-dvd target has no B pictures and a 15-picture group, as ours has the '
    'group; HandBrake writes no DVD program stream (Matroska, and 720x540 square pixels with '
    '--non-anamorphic), uses a 10 s group and spends a quarter more than asked.',
    'Sound: each tool encodes it with its own settings of the same encoders (AAC, Opus, Vorbis, MP3, AC-3); '
    'its cost is part of every wall time.',
]


def x264_options(output):
    """The options x264 or x265 wrote into the stream, with the encoder's name under 'encoder'."""
    with open(output, 'rb') as f:
        data = f.read(4 << 20)
    m = re.search(rb'(x26[45]) [^\0]*?options: ([^\0]+)', data)
    if not m:
        return {}
    options = dict(item.split('=', 1) for item in m.group(2).decode('ascii', 'replace').split() if '=' in item)
    options['encoder'] = m.group(1).decode()
    return options


def svt_config(log):
    """SVT-AV1's own account of its configuration (SVT_LOG=3), one line."""
    try:
        with open(log, errors='replace') as f:
            lines = [line.split('SVT [config]:', 1)[1] for line in f if 'SVT [config]:' in line]
    except OSError:
        return ''
    return '; '.join(' '.join(line.split()) for line in lines)


def video_digest(output):
    """A digest of the video packets' bytes: equal digests, equal streams."""
    r = subprocess.run(['ffmpeg', '-nostdin', '-v', 'error', '-i', output, '-map', '0:v:0', '-c', 'copy',
                        '-f', 'md5', '-'], capture_output=True, text=True)
    return r.stdout.strip() or hashlib.md5(r.stderr.encode()).hexdigest()


def encoder_string(output):
    r = subprocess.run(['ffprobe', '-v', 'error', '-show_entries', 'format_tags=encoder:stream_tags=encoder',
                        '-of', 'csv=p=0', output], capture_output=True, text=True)
    return ', '.join(sorted({s.strip() for s in r.stdout.replace('\n', ',').split(',') if s.strip()}))


def spread(values):
    return f'{statistics.median(values):.2f} ({min(values):.2f}–{max(values):.2f})'


def loads_of(path):
    """Per job: its rounds and the load averages at its start and end."""
    if not path or not os.path.exists(path):
        return {}
    return {row[0]: row[1:] for row in read_rows(path) if len(row) >= 4}


def ordered_jobs(found, order_path):
    """The jobs in the script's order; any it no longer names at the end."""
    order = []
    if order_path and os.path.exists(order_path):
        order = [line.rstrip('\n') for line in open(order_path) if line.strip()]
    known = [j for j in order if j in found]
    return known + [j for j in found if j not in known]


def load_range(loads):
    """The lowest and highest one-minute load average over the jobs."""
    firsts = [float(v.split()[0]) for row in loads.values() for v in row[1:3]
              if v.split() and v.split()[0].replace('.', '', 1).isdigit()]
    return (min(firsts), max(firsts)) if firsts else None


def options_text(tool, f, base):
    """The encoder's options string as read back, and how it differs from ours."""
    options = f['x264']
    if not options:
        return ''
    keys = X265_KEYS if options['encoder'] == 'x265' else X264_KEYS
    text = f' — {options["encoder"]} ' + ' '.join(f'{k}={options[k]}' for k in keys if k in options)
    if tool != OURS and base:
        differ = [k for k in sorted(set(base) | set(options))
                  if base.get(k) != options.get(k) and k not in THREAD_KEYS]
        text += ' — differs from ours: ' + (', '.join(
            f'{k} {base.get(k, "-")}→{options.get(k, "-")}' for k in differ) or 'nothing')
    return text


def settings_line(tool, f, ours):
    text = (f'{f["size"]}; {f["keys"]} key frames in {f["pictures"]} pictures, longest distance {f["longest_gap"]}, '
            f'{f["b_share"]:.0%} B pictures — {f["encoder"] or "no encoder tag"}')
    text += options_text(tool, f, ours.get('x264', {}) if ours else {})
    if f['svt']:
        text += f' — SVT-AV1: {f["svt"]}'
    if tool != OURS and ours:
        text += ' — video packets ' + ('the same as ours' if f['digest'] == ours['digest'] else 'differ from ours')
    return text


def section(results, outputs, seconds, runs, loads_path=None, order_path=None):
    walls = collections.defaultdict(dict)  # (job, tool) -> round -> wall
    for job, tool, rnd, wall in read_rows(results):
        walls[(job, tool)][rnd] = float(wall)
    loads = loads_of(loads_path)
    rounds = sorted({row[0] for row in loads.values()}) or [str(runs)]
    span = load_range(loads)
    lines = [BEGIN, '## Quality per bit', '',
             f'Made by `bench/quality.sh --runs {"/".join(rounds)} --seconds {seconds}` on {os.cpu_count()} cores shared '
             'with other work' + (f'; load average (1 min) between {span[0]:.2f} and {span[1]:.2f} over the jobs '
                                  '(each job\'s at its start and end under the settings below)' if span else '') +
             '. SSIM (all planes) and PSNR (average of the planes) are FFmpeg\'s ssim and '
             'psnr filters on each output against its source (outputs of another size scaled to the '
             'source\'s first); bitrate is the video packets\' bits over the clip\'s length. Wall time is the '
             'median (min–max) of the rounds, each round starting with the next tool; ratio is ours/peer, '
             'the median of the rounds\' ratios. Goal: SSIM at least the peers\' less 0.002, ratio at most 1.1.', '',
             '| job | tool | SSIM | PSNR dB | video kbit/s (asked) | wall s | ratio | goal |',
             '|---|---|---|---|---|---|---|---|']
    facts = {}
    found = []
    for job, tool, source, output, asked, log in read_rows(outputs):
        if job not in found:
            found.append(job)
        ssim, psnr = quality(output, source)
        f = video_facts(output, float(seconds))
        f.update({'ssim': ssim, 'psnr': psnr, 'asked': int(asked), 'x264': x264_options(output),
                  'encoder': encoder_string(output), 'output': output, 'svt': svt_config(log),
                  'digest': video_digest(output)})
        facts[(job, tool)] = f
    jobs = ordered_jobs(found, order_path)
    for job in jobs:
        tools = [t for (j, t) in facts if j == job]
        ours = walls.get((job, OURS), {})
        mine = facts.get((job, OURS))
        for tool in tools:
            f = facts[(job, tool)]
            w = walls[(job, tool)]
            ratio = goal = ''
            if tool != OURS and ours:
                ratios = [ours[r] / w[r] for r in w if r in ours and w[r] > 0]
                ratio = f'{statistics.median(ratios):.2f}' if ratios else ''
                if mine and ratio:
                    met = mine['ssim'] >= f['ssim'] - 0.002 and float(ratio) <= 1.1
                    goal = 'met' if met else 'missed'
            lines.append(f'| {job} | {tool} | {f["ssim"]:.4f} | {f["psnr"]:.2f} | '
                         f'{f["bitrate"] / 1000:.0f} ({f["asked"] // 1000}) | {spread(list(w.values()))} | {ratio} | {goal} |')
    lines += ['', '### Settings each tool used', '',
              'Read back from the first round\'s outputs: x264\'s or x265\'s own options string where the stream has one, '
              'SVT-AV1\'s configuration from its log, the key frames ffprobe finds (count, longest distance in pictures), '
              'the share of B pictures, and whether the video packets are byte for byte ours (libvpx and the MPEG '
              'encoders write no settings into the stream: equal packets show equal settings).', '']
    for job in jobs:
        load = loads.get(job)
        when = f' ({load[0]} rounds; load average {load[1]} at the start, {load[2]} at the end)' if load else ''
        lines.append(f'- **{job}**{when}')
        ours_facts = facts.get((job, OURS))
        for (j, tool), f in facts.items():
            if j == job:
                lines.append(f'  - {tool}: {settings_line(tool, f, ours_facts)}')
    lines += ['', '### Not like for like', ''] + [f'- {n}' for n in NOTES]
    lines.append(END)
    return '\n'.join(lines) + '\n'


def split(text):
    """The text before the quality section, the section, and the text after it."""
    a, b = text.find(BEGIN), text.find(END)
    if a < 0 or b < 0:
        return text, '', ''
    return text[:a], text[a:b + len(END) + 1], text[b + len(END) + 1:]


def main():
    if sys.argv[1] == '--carry':
        with open(sys.argv[2]) as f:
            kept = split(f.read())[1]
        with open(sys.argv[3]) as f:
            before, _, after = split(f.read())
        with open(sys.argv[3], 'w') as f:
            f.write(before + (('\n' if before and not before.endswith('\n\n') else '') + kept if kept else '') + after)
        return
    results, outputs, seconds, runs, target = sys.argv[1:6]
    loads, order = (sys.argv[6:8] + [None, None])[:2]
    text = open(target).read() if os.path.exists(target) else ''
    before, _, after = split(text)
    if before and not before.endswith('\n\n'):
        before += '\n'
    with open(target, 'w') as f:
        f.write(before + section(results, outputs, seconds, runs, loads, order) + after)


if __name__ == '__main__':
    main()
