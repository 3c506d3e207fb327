// The C hosts' conversion options as the library's own types.
#pragma once

#include <duvizeziru/catalogue/profile_builder.h>
#include <duvizeziru/conversion/conversion_c.h>

class CZeMuxerContext;

// The defaults, overwritten by the fields the host's struct has (its
// structSize tells); null gives the defaults.
ZeConversionOptions ZeReadConversionOptions(const ZeConversionOptions* given);

// Size, frame rate, bitrates, quality, channels and sample rate.
ZeProfileChoices ZeProfileChoicesOf(const ZeConversionOptions& options);

// The muxer context behind a profile handle; null when it is none.
const CZeMuxerContext* ZeMuxerContextOfHandle(const void* handle);
