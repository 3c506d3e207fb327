// How many threads FFmpeg's video decoder may use. Its frame threads each
// decode a picture of their own, so memory grows with threads x picture
// size: huge pictures get fewer threads, and ordinary ones keep FFmpeg's
// automatic count.
#pragma once

extern "C" {
#include <libavutil/pixfmt.h>
}

// What the pictures of all frame threads together may take.
const long long kZeFrameThreadPictureBudget = 1LL << 30;
// Pictures a frame thread holds at once: the one it decodes and the one it
// hands on.
const int kZePicturesPerFrameThread = 2;

// Bytes of one width x height picture in format; formats FFmpeg does not
// describe (not known before decoding) count as 4 bytes a pixel.
long long ZeDecodedPictureBytes(int width, int height, AVPixelFormat format);

// FFmpeg's own choice of frame threads for a context asking for automatic
// threads: one per processor plus one, at most 16.
int ZeAutomaticVideoThreads();

// The thread count for a context: 0 (automatic) when FFmpeg's own choice
// fits the budget, else as many as fit, at least one. Unknown sizes leave
// the choice to FFmpeg.
int ZeVideoDecodingThreads(int width, int height, AVPixelFormat format);
