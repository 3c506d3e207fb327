// The sound's layout and rate: the user's --channels and --sample-rate, and
// the lossless encoders that keep what the source has.
#pragma once

#include <string>

#include <duvizeziru/catalogue/profile_builder.h>

class CZeEncodecContext;

// Chooses the channel count and sample rate asked for among the encoder's
// lists; false with the allowed values named when one is not offered.
bool ZeChooseAudioLayout(CZeEncodecContext& audio, const ZeProfileChoices& choices, std::string& error);

// A lossless encoder keeps the source's sample rate when its list offers
// it, and 24-bit samples from a source deeper than 16 bits when it offers
// 32-bit ones; other encoders keep the profile's choice.
void ZeFollowSourceSound(CZeEncodecContext& audio, const ZeSourceFacts& source);
