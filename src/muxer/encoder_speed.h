// The speed levels on each video encoder's own scale.
#pragma once

#include <duvizeziru/muxer/encoder_tuning.h>

extern "C" {
#include <libavcodec/avcodec.h>
}

// Sets the options that make encoder run at speed (nothing for
// ZE_SPEED_PROFILE or an encoder without a speed scale). Options set before
// for the same keys are replaced.
void ZeApplyEncoderSpeed(const AVCodec* encoder, ZeEncoderSpeed speed, AVDictionary** options);
