/*
 * Turns each text packet into a subtitle with a single text rectangle. The pieces are built under
 * owning pointers and handed to the caller's AVSubtitle once they exist, so a failure halfway
 * leaks nothing. The C functions at the end keep the adapter in the codec context, as the other
 * built-in decoders do.
 */
#include "codecs/text_adapter.h"

#include <string.h>

#include <new>

#include <duvizeziru/codecs/text_codec.h>

#include "codecs/builtin_codec.h"
#include "codecs/subrip_markup.h"
#include "core/av_ptr.h"
#include "core/legacy_ids.h"

CZeTextCodec::~CZeTextCodec() = default;

bool CZeTextCodec::Accepts(AVCodecID id) { return ZeIsPlainTextCodec(id); }

int CZeTextCodec::Decode(AVCodecID codec, AVSubtitle* subtitle, int* got,
                         const AVPacket* packet) {
  *got = 0;
  if (!packet) return 0;
  if (!packet->data || packet->size <= 0) return packet->size;
  // The text ends at the first NUL, and never past the packet.
  const char* data = reinterpret_cast<const char*>(packet->data);
  // Packet data need not end in a NUL, so the length is bounded by the packet size; av_strndup
  // adds the terminator that the markup removal relies on.
  ZeAvPointer<char> text(av_strndup(data, strnlen(data, packet->size)));
  ZeAvPointer<AVSubtitleRect> rect(static_cast<AVSubtitleRect*>(av_mallocz(sizeof(AVSubtitleRect))));
  ZeAvPointer<AVSubtitleRect*> rects(
      static_cast<AVSubtitleRect**>(av_mallocz(sizeof(AVSubtitleRect*))));
  // When memory runs out the packet still counts as consumed, with *got left at 0, and the pieces
  // already made are freed on return.
  if (!text || !rect || !rects) return packet->size;
  if (codec == AV_CODEC_ID_SUBRIP) ZeStripSubRipMarkup(text.get());
  rect->type = SUBTITLE_TEXT;
  // From here ownership moves to the subtitle: the text to the rectangle, the rectangle to the
  // array, the array to the caller. The memory comes from FFmpeg's allocator, so avsubtitle_free
  // can release it.
  rect->text = text.release();
  rects.get()[0] = rect.release();
  subtitle->format = 0;
  subtitle->num_rects = 1;
  subtitle->rects = rects.release();
  *got = 1;
  return packet->size;
}

ZE_EXTERN_C_BEGIN

int ZeOpenTextCodec(AVCodecContext* context) {
  if (!context || !CZeTextCodec::Accepts(context->codec_id)) return -1;
  // Without memory the stream stays unopened and fails its packets.
  context->opaque = new (std::nothrow) CZeTextCodec();
  return 0;
}

int ZeDecodeTextCodec(AVCodecContext* context, AVSubtitle* subtitle, int* got, AVPacket* packet) {
  CZeTextCodec* adapter = ZeBuiltinAdapter<CZeTextCodec>(context);
  // The adapter is also null when opening ran out of memory, so each packet of such a stream
  // returns -1 here.
  if (!adapter || !subtitle || !got) return -1;
  return adapter->Decode(context->codec_id, subtitle, got, packet);
}

// Decode carries nothing over from one packet to the next, so there is nothing to reset.
int ZeFlushTextCodec(AVCodecContext*) { return 0; }

int ZeCloseTextCodec(AVCodecContext* context) {
  return ZeCloseBuiltinCodec<CZeTextCodec>(context);
}

ZE_EXTERN_C_END
