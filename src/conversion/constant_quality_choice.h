// Constant quality for a conversion's video encoder, from the user's
// --crf or quality level.
#pragma once

#include <string>

#include <duvizeziru/conversion/conversion.h>

class CZeMuxerContext;

// The CRF for profile's video encoder: settings.crf, or in constant mode the
// quality level's value on the codec's scale (normal without a level), in
// which case the level no longer picks a bitrate in choices. crf is -1 when
// neither is asked. False with error naming the options and the allowed
// values when the profile or its codec cannot take them.
bool ZeChooseConstantQuality(const ZeConversionSettings& settings, const CZeMuxerContext& profile,
                             ZeProfileChoices& choices, int& crf, std::string& error);
