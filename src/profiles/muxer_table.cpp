/*
 * Maps a container id to its file extension and display name through one constant table. Both
 * public lookups go through the same linear search and pick one field of the row found, so a new
 * container needs just one new row. There is no mutable state and no required call order. An id
 * without a row gives null, which callers have to expect, for instance when the id came from
 * loaded data.
 */
#include "profiles/muxer_table.h"

namespace {

// Both texts are string literals that live as long as the program, so callers may keep the
// pointers and must not free them. The extension does not identify a container: several rows share
// ".mpg".
struct ZeMuxerFacts {
  ZeMuxerID muxer;
  const ZeWChar* extension;
  const ZeWChar* name;
};

// The muxer picks FFmpeg's output format by these extensions (the DVD, VCD
// and SVCD containers excepted), so they are part of the behaviour.
const ZeMuxerFacts kMuxers[] = {
    {ZE_MUXER_ASF, u".asf", u"Advanced Systems Format"},
    {ZE_MUXER_AVI, u".avi", u"Audio Video Interleaved"},
    {ZE_MUXER_DV, u".dv", u"DVD Video"},
    {ZE_MUXER_FLV, u".flv", u"Flash Video"},
    {ZE_MUXER_FILMSTRIP, u".flm", u"filmstrip"},
    {ZE_MUXER_NUT, u".nut", u"NUT Container"},
    {ZE_MUXER_M4V, u".m4v", u"MPEG4 Video"},
    {ZE_MUXER_MKV, u".mkv", u"Matroska Video"},
    {ZE_MUXER_MLP, u".mlp", u"Meridian Lossless Packing"},
    {ZE_MUXER_MOV, u".mov", u"QuickTime File Format"},
    {ZE_MUXER_MP4, u".mp4", u"MP4 file format"},
    {ZE_MUXER_VCD, u".mpg", u"VCD MPEG2"},
    {ZE_MUXER_MPG, u".mpg", u"MPG File Format"},
    {ZE_MUXER_DVD, u".mpg", u"DVD MPEG2"},
    {ZE_MUXER_VOB, u".vob", u"VOB File Format"},
    {ZE_MUXER_SVCD, u".mpg", u"SVCD MPEG2"},
    {ZE_MUXER_TS, u".ts", u"MPEG transport stream"},
    {ZE_MUXER_WMV, u".wmv", u"Windows Media Video"},
    {ZE_MUXER_RM, u".rm", u"Real Media"},
    {ZE_MUXER_SWF, u".swf", u"ShockWaveFlash"},
    {ZE_MUXER_WEBM, u".webm", u"WebM Media Project"},
    {ZE_MUXER_3GP, u".3gp", u"Third Generation Partnership Project"},
    {ZE_MUXER_3G2, u".3g2", u"Third Generation Partnership Project"},
    {ZE_MUXER_DPG, u".dpg", u"nDs-mPeG File Format"},
    {ZE_MUXER_DVD_SCALE, u".mpg", u"DVD MPEG2 Scale"},
    {ZE_MUXER_AC3, u".ac3", u"Dolby Digital Audio"},
    {ZE_MUXER_AIFF, u".aiff", u"Audio Interchange File Format"},
    {ZE_MUXER_AMR, u".amr", u"Adaptive Multi-Rate"},
    {ZE_MUXER_FLAC, u".flac", u"Free Lossless Audio Codec"},
    {ZE_MUXER_MKA, u".mka", u"Matroska Audio"},
    {ZE_MUXER_MP2, u".mp2", u"MPEG Audio Layer II"},
    {ZE_MUXER_MP3, u".mp3", u"MPEG Audio Layer III"},
    {ZE_MUXER_OGG, u".ogg", u"Ogg container format"},
    {ZE_MUXER_WAV, u".wav", u"Waveform Audio File Format "},
    {ZE_MUXER_WMA, u".wma", u"Windows Media Audio"},
    {ZE_MUXER_AAC, u".aac", u"Advanced Audio Coding"},
    {ZE_MUXER_M4A, u".m4a", u"M4A File Format"},
    {ZE_MUXER_AU, u".au", u"SUN AU Format"},
    {ZE_MUXER_RA, u".ra", u"Real Audio Format"},
};

// The first row with the id wins, so a second row for the same id would never be reached. The
// returned pointer refers into the table itself.
const ZeMuxerFacts* FindMuxer(ZeMuxerID muxer) {
  for (const ZeMuxerFacts& facts : kMuxers) {
    if (facts.muxer == muxer) return &facts;
  }
  return nullptr;
}

}  // namespace

const ZeWChar* ZeMuxerExtensionOf(ZeMuxerID muxer) {
  const ZeMuxerFacts* facts = FindMuxer(muxer);
  return facts ? facts->extension : nullptr;
}

const ZeWChar* ZeMuxerNameOf(ZeMuxerID muxer) {
  const ZeMuxerFacts* facts = FindMuxer(muxer);
  return facts ? facts->name : nullptr;
}
