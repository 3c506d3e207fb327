/*
 * Answers three lookups by codec from one constant table. Each public function runs the same
 * linear search and picks one field of the row it finds, or a fallback when there is no row. The
 * table is never written, so returned names stay valid for the whole run and must not be freed.
 * Rows may stand in any order, and a new codec needs only a new row.
 */
#include "profiles/codec_table.h"

namespace {

// Packs four characters with the first in the highest byte: "avc1" becomes 0x61766331. The
// parameter type accepts only arrays of five chars, four plus the NUL, so a literal of another
// length does not compile. The casts through uint8_t keep a char above 0x7F from sign-extending
// into the other bytes.
constexpr uint32_t FourCC(const char (&text)[5]) {
  return (uint32_t(uint8_t(text[0])) << 24) | (uint32_t(uint8_t(text[1])) << 16) |
         (uint32_t(uint8_t(text[2])) << 8) | uint32_t(uint8_t(text[3]));
}

// The rows below fill these fields by position, so changing the order here means changing every
// row.
struct ZeCodecFacts {
  ZeCodecID codec;
  const ZeWChar* name;
  // Not always four characters: the two MPEG video rows hold the small numbers 2 and 1, and 0
  // stands for a codec without a tag.
  uint32_t tag;
  int interlId;  // libavcodec 53 numbering
};

// Shared by the unnamed rows and the lookup fallback, so a name result is never null.
const ZeWChar kNone[] = u"None";

// ProRes and the DV variants have tags and encoders but were never named.
const ZeCodecFacts kCodecs[] = {
    {ZE_CODEC_MPEG2VIDEO, u"mpeg2video", 2, 2},
    {ZE_CODEC_MPEG1VIDEO, u"mpeg1video", 1, 1},
    {ZE_CODEC_DIVX, u"divx", FourCC("DIVX"), 13},
    {ZE_CODEC_XVID, u"xvid", FourCC("XVID"), 13},
    {ZE_CODEC_H264, u"h264", FourCC("avc1"), 28},
    {ZE_CODEC_H263, u"h263", FourCC("h263"), 5},
    {ZE_CODEC_MPEG4, u"mpeg4", FourCC("mp4v"), 13},
    {ZE_CODEC_MSMPEG4V1, u"msmpeg4v1", 0, 15},
    {ZE_CODEC_MSMPEG4V2, u"msmpeg4v2", 0, 16},
    {ZE_CODEC_MSMPEG4V3, u"msmpeg4v3", 0, 17},
    {ZE_CODEC_MJPEG, u"mjpeg", FourCC("mjpa"), 8},
    {ZE_CODEC_VP3, u"VP3", FourCC("VP31"), 30},
    {ZE_CODEC_VP5, u"VP5", 0, 92},
    {ZE_CODEC_VP6, u"VP6", 0, 93},
    {ZE_CODEC_VP6F, u"VP6F", 0, 94},
    {ZE_CODEC_VP6A, u"VP6A", 0, 109},
    {ZE_CODEC_VP8, u"VP8", 0, 145},
    {ZE_CODEC_THEORA, u"theora", 0, 31},
    {ZE_CODEC_DVVIDEO, u"dvvideo", FourCC("dvcp"), 25},
    {ZE_CODEC_FLV, u"flv", 0, 22},
    {ZE_CODEC_H261, u"h261", FourCC("h261"), 4},
    {ZE_CODEC_FLASHSV, u"flashsv", 0, 88},
    {ZE_CODEC_RV10, u"RV10", 0, 6},
    {ZE_CODEC_RV20, u"RV20", 0, 7},
    {ZE_CODEC_WMV1, u"wmv1", 0, 18},
    {ZE_CODEC_WMV2, u"wmv2", 0, 19},
    {ZE_CODEC_PRORES_APCN, kNone, FourCC("apcn"), 153},
    {ZE_CODEC_PRORES_APCH, kNone, FourCC("apch"), 153},
    {ZE_CODEC_PRORES_APCS, kNone, FourCC("apcs"), 153},
    {ZE_CODEC_PRORES_APCO, kNone, FourCC("apco"), 153},
    {ZE_CODEC_PRORES_AP4H, kNone, FourCC("ap4h"), 153},
    {ZE_CODEC_DV_DVPP, kNone, FourCC("dvpp"), 25},
    {ZE_CODEC_DV_DV5P, kNone, FourCC("dv5p"), 25},
    {ZE_CODEC_DV_DV5N, kNone, FourCC("dv5n"), 25},
    {ZE_CODEC_DV_DVHQ, kNone, FourCC("dvhq"), 25},
    {ZE_CODEC_DV_DVHP, kNone, FourCC("dvhp"), 25},
    {ZE_CODEC_DV_DVH5, kNone, FourCC("dvh5"), 25},
    {ZE_CODEC_DV_DVH6, kNone, FourCC("dvh6"), 25},
    {ZE_CODEC_DV_DVH3, kNone, FourCC("dvh3"), 25},
    // The original numbering has none of these: their encoder identifiers
    // lie above every video identifier it used.
    {ZE_CODEC_HEVC, u"hevc", FourCC("hvc1"), 1000},
    {ZE_CODEC_VP9, u"VP9", 0, 1001},
    {ZE_CODEC_AV1, u"av1", FourCC("av01"), 1002},
    {ZE_CODEC_AC3, u"ac3", FourCC("ac-3"), 0x15003},
    {ZE_CODEC_AAC, u"aac", FourCC("mp4a"), 0x15002},
    {ZE_CODEC_FAAC, u"faac", FourCC("faac"), 0x15002},
    {ZE_CODEC_ADPCM_IMA_QT, u"adpcm_imq_qt", FourCC("ima4"), 0x11000},
    {ZE_CODEC_ADPCM_MS, u"adpcm_ms", 0, 0x11006},
    {ZE_CODEC_ADPCM_SWF, u"adpcm_swf", 0, 0x1100d},
    {ZE_CODEC_ADPCM_IMA_WAV, u"adpcm_imq_wav", 0, 0x11001},
    {ZE_CODEC_ADPCM_YAMAHA, u"adpcm_vamaha", 0, 0x1100e},
    {ZE_CODEC_ALAC, u"alac", 0, 0x15012},
    {ZE_CODEC_FLAC, u"flac", 0, 0x1500e},
    {ZE_CODEC_MP3, u"mp3", FourCC(".mp3"), 0x15001},
    {ZE_CODEC_AMR_NB, u"amr nb", FourCC("samr"), 0x12000},
    {ZE_CODEC_AMR_WB, u"amr wb", FourCC("sawb"), 0x12001},
    {ZE_CODEC_MP2, u"mp2", FourCC(".mp2"), 0x15000},
    {ZE_CODEC_VORBIS, u"vorbis", 0, 0x15005},
    {ZE_CODEC_PCM_S16BE, u"s16be", FourCC("twos"), 0x10001},
    {ZE_CODEC_PCM_S16LE, u"s16le", FourCC("sowt"), 0x10000},
    {ZE_CODEC_WMAV1, u"wmav1", FourCC("wma1"), 0x15007},
    {ZE_CODEC_WMAV2, u"wmav2", FourCC("wma2"), 0x15008},
    {ZE_CODEC_REALAUDIO1, u"realaudio1", 0, 0x13000},
    {ZE_CODEC_REALAUDIO2, u"realaudio2", 0, 0x13001},
    // Above the original numbering's other-audio identifiers.
    {ZE_CODEC_OPUS, u"opus", FourCC("Opus"), 0x15100},
    {ZE_CODEC_DVDSUB, u"dvdsub", 0, 0x17000},
    {ZE_CODEC_DVBSUB, u"dvbsub", 0, 0x17001},
    {ZE_CODEC_XSUB, u"xsub", 0, 0x17003},
    {ZE_CODEC_ASS, u"ass", 0, 0x17004},
    {ZE_CODEC_SUBRIP, u"subrip", 0, 0x17008},
    {ZE_CODEC_MOV_TEXT, u"mov_text", FourCC("tx3g"), 0x17005},
};

// Returns the first match, so a second row for the same codec would never be reached. Null means
// that the value has no row, which the callers must handle because a codec may come from a cast
// integer.
const ZeCodecFacts* FindCodec(ZeCodecID codec) {
  for (const ZeCodecFacts& facts : kCodecs) {
    if (facts.codec == codec) return &facts;
  }
  return nullptr;
}

}  // namespace

// The result "None" does not tell an unknown codec from a known one without a name, such as
// ZE_CODEC_PRORES_APCN.
const ZeWChar* ZeCodecNameOf(ZeCodecID codec) {
  const ZeCodecFacts* facts = FindCodec(codec);
  return facts ? facts->name : kNone;
}

// A 0 is ambiguous as well: ZE_CODEC_VP8 has a row with tag 0.
uint32_t ZeCodecTagOf(ZeCodecID codec) {
  const ZeCodecFacts* facts = FindCodec(codec);
  return facts ? facts->tag : 0;
}

// No row holds 0, so here 0 does mean an unknown codec. The number cannot be turned back into a
// codec, since several share one: DIVX, XVID and MPEG4 all give 13.
int ZeCodecInterlIDOf(ZeCodecID codec) {
  const ZeCodecFacts* facts = FindCodec(codec);
  return facts ? facts->interlId : 0;
}
