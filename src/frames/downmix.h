// Stereo down-mix of three to eight interleaved channels, by channel role in
// the library's channel order.
#pragma once

#include <stdint.h>

#include <duvizeziru/core/sample_format.h>

// Each output side is the sum of its front, centre and surround/back
// channels, converted to signed 16-bit first and clipped, never scaled down;
// LFE is not used. Any of our sample formats is read: it is brought to
// signed 16-bit (as FFmpeg converts) before mixing.
//
// Reads frames * channels samples from src, writes frames * 2 samples (4 bytes
// each frame, any alignment) to dst.
// False, with nothing written, for a channel count outside 3..8 or a format
// with no size.
bool ZeDownmixToStereoS16(const uint8_t* src, ZeSampleFormat format, int channels, int frames,
                          uint8_t* dst);

// Bytes of one input frame that ZeDownmixToStereoS16 reads; 0 when it cannot
// mix that format or channel count.
int ZeDownmixInputFrameBytes(ZeSampleFormat format, int channels);
