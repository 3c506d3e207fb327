// Which kinds a conversion copies from the source instead of encoding.
#pragma once

#include <string>

#include <duvizeziru/conversion/conversion.h>

class CZeDecoder;
class CZeMuxerContext;

struct ZeStreamCopyChoice {
  bool video = false, audio = false;
};

// The copies the settings ask for (--copy-video, --copy-audio) and, with
// --copy auto, every other kind whose source codec is the profile's and
// whose picture or sound no choice changes. False with error when an asked
// copy cannot be: no such stream, a change asked beside it, or a container
// that cannot hold the codec.
bool ZeChooseStreamCopies(const ZeConversionSettings& settings, CZeDecoder& decoder, CZeMuxerContext& profile,
                          ZeStreamCopyChoice& choice, std::string& error);
