// What the chosen subtitle stream holds, for hosts that keep it as a track.
#include <duvizeziru/decoder/decoder.h>

extern "C" {
#include <libavcodec/avcodec.h>
}

#include "decoder/decoder_state.h"
#include "subtitles/subtitle_styles.h"

ZeSubtitleContent CZeDecoder::GetSubtitleContent() {
  const AVCodecContext* c = m_state->chosenContext(ZE_STREAM_KIND_SUBTITLE);
  if (!c || !SubtitleStreamValidate()) return ZE_SUBTITLE_CONTENT_NONE;
  if (c->codec_id == AV_CODEC_ID_ASS || c->codec_id == AV_CODEC_ID_SSA) return ZE_SUBTITLE_CONTENT_STYLED;
  const AVCodecDescriptor* descriptor = avcodec_descriptor_get(c->codec_id);
  // A codec FFmpeg knows nothing of is taken as the pictures most formats are.
  if (descriptor && (descriptor->props & AV_CODEC_PROP_TEXT_SUB)) return ZE_SUBTITLE_CONTENT_TEXT;
  return ZE_SUBTITLE_CONTENT_BITMAP;
}

bool CZeDecoder::GetSubtitleAssHeader(std::string& header) {
  ZeSubtitleContent content = GetSubtitleContent();
  if (content != ZE_SUBTITLE_CONTENT_STYLED && content != ZE_SUBTITLE_CONTENT_TEXT) return false;
  CZeAutoLock lock(m_state->m_kinds[ZE_STREAM_KIND_SUBTITLE].codecLock);
  std::shared_ptr<const ZeSubtitleStyles> styles =
      ZeMakeSubtitleStyles(nullptr, m_state->chosenContext(ZE_STREAM_KIND_SUBTITLE));
  if (!styles) return false;
  header = styles->header;
  return true;
}
