// Whether a packet holds a whole frame of the audio codecs whose demuxers
// may cut frames apart: MPEG audio and DVD PCM (and DTS, for other callers).
#pragma once

#include <stdint.h>

// The length in bytes of the MPEG audio frame whose 4-byte header starts at
// header (layers I to III, MPEG-1, MPEG-2 lower rates and MPEG-2.5); 0 for a
// bit-rate index of 0 or 15 or a reserved layer. A reserved sample-rate
// index takes the rate of the last header that had one (48,000 at first);
// the rate used becomes that last rate, shared by every decoder.
int ZeMpegAudioFrameLength(const uint8_t* header);
// The last rate ZeMpegAudioFrameLength used (0 before the first call).
int ZeLastMpegAudioSampleRate();
// Offset of the first DTS sync word (7F FE 80 01) in data, -1 when absent.
int ZeFindDtsSync(const uint8_t* data, int size);
// Bytes of one whole DVD PCM frame: channels x bits x 2 / 8.
int ZeDvdPcmFrameBytes(int channels, int bitsPerCodedSample);
