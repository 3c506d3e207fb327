/*
 * Turns what C hosts pass in, structs of varying size and untyped handles, into the library's own
 * types.
 */
#include "api/conversion_options.h"

#include <string.h>

#include <algorithm>

#include <duvizeziru/profiles/muxer_context.h>

#include "api/c_text.h"

ZeConversionOptions ZeReadConversionOptions(const ZeConversionOptions* given) {
  ZeConversionOptions options;
  ZeInitConversionOptions(&options);
  if (given && given->structSize > sizeof(uint32_t)) {
    // Fields beyond the end of a shorter host struct keep their defaults, and a longer struct is
    // cut at the size known here.
    memcpy(&options, given, std::min<size_t>(given->structSize, sizeof(options)));
    options.structSize = sizeof(options);
  }
  return options;
}

ZeProfileChoices ZeProfileChoicesOf(const ZeConversionOptions& o) {
  ZeProfileChoices choices;
  choices.width = o.width;
  choices.height = o.height;
  choices.frameRate = ZeTextIn(o.frameRate);
  choices.videoBitrate = o.videoBitrate;
  choices.audioBitrate = o.audioBitrate;
  choices.quality = o.quality;
  choices.channels = o.channels;
  choices.sampleRate = o.sampleRate;
  return choices;
}

const CZeMuxerContext* ZeMuxerContextOfHandle(const void* handle) {
  if (!handle) return nullptr;
  // Works only for a pointer that was a CZeObject* when it became void*; the dynamic_cast then
  // gives null for other kinds of object.
  return dynamic_cast<const CZeMuxerContext*>(static_cast<const CZeObject*>(handle));
}
