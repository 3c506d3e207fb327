// The sound's layout and rate: the user's --channels and --sample-rate.
#pragma once

#include <string>

#include <duvizeziru/catalogue/profile_builder.h>

class CZeEncodecContext;

// Chooses the channel count and sample rate asked for among the encoder's
// lists; false with the allowed values named when one is not offered.
bool ZeChooseAudioLayout(CZeEncodecContext& audio, const ZeProfileChoices& choices, std::string& error);
