// Which subtitle stream a conversion takes and how it keeps it: burnt in, or
// as a track of the codec the output's container carries.
#pragma once

#include <string>

#include <duvizeziru/conversion/conversion.h>
#include <duvizeziru/decoder/subtitle_content.h>
#include <duvizeziru/profiles/codec_id.h>
#include <duvizeziru/profiles/muxer_id.h>

class CZeDecoder;
class CZeMuxerContext;

struct ZeSubtitlePlan {
  bool burn = false;
  ZeCodecID softCodec = ZE_CODEC_NONE;  // the track written; NONE for none
  std::string assHeader;                // the styles a text track's events refer to
  std::string note;                     // why a track the user has is left out
};

// The track codec a container keeps content as: Matroska ASS/SSA as ASS,
// other text as SubRip, bitmaps as DVD subtitles; MP4 and MOV any text as
// mov_text; DVD, VOB and MPEG program streams bitmaps as DVD subtitles.
// ZE_CODEC_NONE where the container cannot carry it.
ZeCodecID ZeSoftSubtitleCodec(ZeMuxerID container, ZeSubtitleContent content);

// Chooses the subtitle stream index counts among the decoder's subtitle
// streams, or with kAutomaticStream the one marked default, else the
// first (none when there is none). False with the sentence for the user
// when index names no stream that opens.
bool ZeChooseSubtitleStream(CZeDecoder& decoder, long long index, std::string& error);

// How the decoder's chosen subtitle stream goes into an output of profile
// (fitted) in mode; a soft track is added to profile as its chosen
// subtitle codec. Outputs without pictures take no subtitles.
ZeSubtitlePlan ZePlanSubtitles(CZeDecoder& decoder, ZeSubtitleMode mode, CZeMuxerContext& profile);
