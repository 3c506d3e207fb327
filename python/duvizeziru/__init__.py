"""Media files from Python: probe() tells what a file holds, convert() runs
a whole conversion with a catalogue profile (profiles()), and Decoder takes
a file's pictures.

    import duvizeziru
    print(duvizeziru.probe("holiday.mkv")["length_seconds"])
    duvizeziru.convert("holiday.mkv", "holiday.mp4", size=(1280, 720))
    with duvizeziru.Decoder("holiday.mkv") as d:
        for seconds, rgb in d.video_frames():
            ...  # rgb: numpy array, height x width x 3, uint8

Every failure raises duvizeziru.Error with the library's reason.
"""

import json

from ._duvizeziru import Cancelled, Error, __version__, _convert, _Decoder, _probe_json, profiles

__all__ = ["Cancelled", "ConversionResult", "Decoder", "Error", "__version__", "convert", "probe", "profiles"]


class Decoder(_Decoder):
    """One media file opened for its pictures.

    Decoder(path, video_stream=None, audio_stream=-1, subtitle_stream=-1)

    path is a str, bytes or os.PathLike. A stream index counts the streams
    of its kind from 0; -1 turns the kind off, and video_stream=None keeps
    the stream the library chooses. Audio and subtitles are off unless
    chosen: this class hands out pictures only, and a chosen kind whose
    frames nobody takes costs decoding work and up to max_queued_packets
    packets (max_queued_bytes of payload) of read-ahead.

    Facts: video_streams, audio_streams, subtitle_streams (names),
    video_stream, audio_stream, subtitle_stream (the chosen index, settable),
    length (seconds), width, height, display_width, frame_rate, sample_rate,
    channels.

    Closing (close(), or leaving a with block) stops the decoding threads;
    anything but close() afterwards raises Error.
    """

    def __init__(self, path, video_stream=None, audio_stream=-1, subtitle_stream=-1):
        super().__init__(path, video_stream, audio_stream, subtitle_stream)
        self.path = path

    def video_frames(self):
        """Yields (seconds, picture) from the decoding position to the end.

        picture is a new numpy array of height x width x 3 bytes, RGB, at
        the stored size (display_width tells the width it shows at). The
        interpreter runs on while the call waits for the next picture.
        """
        while True:
            item = self._next_video_frame()
            if item is None:
                return
            yield item

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
        return False

    def __repr__(self):
        state = "closed" if self.closed else "open"
        return f"<duvizeziru.Decoder {self.path!r} {state}>"


class ConversionResult:
    """What a conversion wrote: path (the file kept), profile (its name),
    seconds (output length), pictures and audio_samples (per channel)."""

    __slots__ = ("path", "profile", "seconds", "pictures", "audio_samples")

    def __init__(self, path, profile, seconds, pictures, audio_samples):
        self.path = path
        self.profile = profile
        self.seconds = seconds
        self.pictures = pictures
        self.audio_samples = audio_samples

    def __repr__(self):
        return (f"ConversionResult(path={self.path!r}, profile={self.profile!r}, seconds={self.seconds:.3f}, "
                f"pictures={self.pictures}, audio_samples={self.audio_samples})")


def probe(path):
    """What a file holds, as a dict with the keys of `duvizeziru info --json`:
    path, size_bytes, length_seconds, description, streams (each with index,
    kind_index, type, name, codec and the facts of its kind), and for a
    DVD-Video disc (an .iso, a folder holding VIDEO_TS, VIDEO_TS itself)
    titles (each with index from 1, length_seconds, chapters, audio and
    subtitles) and title, the one whose streams are listed. Raises Error
    when the file cannot be read."""
    return json.loads(_probe_json(path))


def convert(src, dst, profile=None, progress=None, **options):
    """Converts src into dst and returns a ConversionResult.

    profile names a catalogue profile (see profiles()); None takes the
    default of dst's extension. options: size ((w, h) or "WxH"), frame_rate,
    bitrate, audio_bitrate, quality ("highest" ... "lowest"), audio_stream,
    subtitle_stream, subtitles ("soft" keeps them as a track where dst's
    container carries one, the default; "burn" draws them in; "none"),
    burn_subtitles (the same as subtitles="burn"), subtitle_file (a .srt,
    .ass, .ssa or .vtt file taken instead of src's own subtitles, its times
    counted from src's first picture), subtitle_charset (that file's
    character set, an iconv name; None finds it from the file), start,
    duration (seconds), deinterlace,
    title (a DVD's title from 1; default the main one), chapters (one
    chapter or a (first, last) pair), overwrite (False refuses an existing dst, True replaces it, "rename"
    writes to the first free "name (N).ext").

    progress(fraction) is called on the converting thread as the job goes;
    returning False stops it (any other value, None included, goes on). A
    stopped job finishes a playable file and raises Cancelled, whose result
    tells what was kept; an exception raised by progress (or Ctrl-C) stops
    the job the same way and is raised again. Other threads run while the
    job works. Failures raise Error with the reason; dst is then left as it
    was.
    """
    outcome = _convert(src, dst, profile, progress, options)
    if outcome["exception"] is not None:
        raise outcome["exception"]
    result = ConversionResult(outcome["path"], outcome["profile"], outcome["seconds"], outcome["pictures"],
                              outcome["audio_samples"])
    if outcome["status"] == "cancelled":
        cancelled = Cancelled(outcome["message"] or "the conversion was cancelled")
        cancelled.result = result
        raise cancelled
    if outcome["status"] != "ok":
        raise Error(outcome["message"])
    return result
