// UTF-8 twins of the decoder's text getters, each kept in the calling
// thread's own slot.
#include <duvizeziru/api/decoder_text_api.h>

#include <duvizeziru/core/text.h>
#include <duvizeziru/decoder/decoder_interface.h>

#include "api/null_safe.h"
#include "api/thread_texts.h"

namespace {

using Decoder = IZeDecoderInterface;

// The text get gives for the decoder, converted by convert into the
// thread's slot; null for a null handle or a null text.
template <class TGet>
const char* Kept(Decoder* d, ZeThreadTextSlot slot, TGet get,
                 std::string (*convert)(const ZeWChar*) = ZeUtf16ToUtf8) {
  const ZeWChar* text = d ? get(d) : nullptr;
  return text ? ZeKeepThreadText(slot, convert(text)) : nullptr;
}

// File names are bytes: give back exactly the bytes the host opened.
std::string PathBytes(const ZeWChar* path) { return ZeUtf16ToPath(path); }

template <class TGet>
const ZeWChar* Wide(Decoder* d, TGet get) {
  return ZeForwardOrDefault(d, static_cast<const ZeWChar*>(nullptr), get);
}

}  // namespace

const ZeWChar* ZeGetVideoCodecName(Decoder* d) {
  return Wide(d, [](Decoder* x) { return x->GetVideoCodecName(); });
}
const ZeWChar* ZeGetAudioCodecName(Decoder* d) {
  return Wide(d, [](Decoder* x) { return x->GetAudioCodecName(); });
}
const ZeWChar* ZeGetSubtitleCodecName(Decoder* d) {
  return Wide(d, [](Decoder* x) { return x->GetSubtitleCodecName(); });
}

const char* ZeGetVideoStreamNameUtf8(int index, Decoder* d) {
  return Kept(d, ZE_TEXT_VIDEO_STREAM_NAME, [=](Decoder* x) { return x->GetVideoStreamName(index); });
}
const char* ZeGetAudioStreamNameUtf8(int index, Decoder* d) {
  return Kept(d, ZE_TEXT_AUDIO_STREAM_NAME, [=](Decoder* x) { return x->GetAudioStreamName(index); });
}
const char* ZeGetSubtitleStreamNameUtf8(int index, Decoder* d) {
  return Kept(d, ZE_TEXT_SUBTITLE_STREAM_NAME,
              [=](Decoder* x) { return x->GetSubtitleStreamName(index); });
}
const char* ZeGetVideoCodecNameUtf8(Decoder* d) {
  return Kept(d, ZE_TEXT_VIDEO_CODEC_NAME, [](Decoder* x) { return x->GetVideoCodecName(); });
}
const char* ZeGetAudioCodecNameUtf8(Decoder* d) {
  return Kept(d, ZE_TEXT_AUDIO_CODEC_NAME, [](Decoder* x) { return x->GetAudioCodecName(); });
}
const char* ZeGetSubtitleCodecNameUtf8(Decoder* d) {
  return Kept(d, ZE_TEXT_SUBTITLE_CODEC_NAME, [](Decoder* x) { return x->GetSubtitleCodecName(); });
}
const char* ZeGetFilePathUtf8(Decoder* d) {
  return Kept(d, ZE_TEXT_FILE_PATH, [](Decoder* x) { return x->GetFilePath(); }, PathBytes);
}
const char* ZeGetFileNameUtf8(Decoder* d) {
  return Kept(d, ZE_TEXT_FILE_NAME, [](Decoder* x) { return x->GetFileName(); }, PathBytes);
}
const char* ZeGetDecoderDescriUtf8(Decoder* d) {
  return Kept(d, ZE_TEXT_DECODER_DESCRIPTION, [](Decoder* x) { return x->getDecoderDescri(); });
}
