// Stereo down-mix of three to eight interleaved channels, by channel role in
// the library's channel order.
#pragma once

#include <stdint.h>

#include <duvizeziru/core/sample_format.h>

// Each output side mixes its front channel at full level, the centre and
// the side's surround or back channels at -3 dB and a back-centre at -6 dB,
// divided by the sum of those levels so that no input can clip; LFE is not
// used. Samples are rounded to nearest. Any of our sample formats is read:
// it is brought to signed 16-bit (as FFmpeg converts) before mixing.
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
