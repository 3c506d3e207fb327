"""Media files from Python: open a file with Decoder and take its pictures.

    import duvizeziru
    with duvizeziru.Decoder("holiday.mkv") as d:
        for seconds, rgb in d.video_frames():
            ...  # rgb: numpy array, height x width x 3, uint8

Every failure raises duvizeziru.Error with the library's reason.
"""

from ._duvizeziru import Cancelled, Error, __version__, _Decoder, profiles

__all__ = ["Cancelled", "Decoder", "Error", "__version__", "profiles"]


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
