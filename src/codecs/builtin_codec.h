// The open/close shape the built-in decoders share: the adapter object lives
// in the codec context's opaque pointer, and a context of another codec is
// never touched. TAdapter provides `static bool Accepts(AVCodecID)` and
// `bool IsReady() const` (its decoding library started).
#pragma once

#include <new>

extern "C" {
#include <libavcodec/avcodec.h>
}

// The adapter held by context, or null when the context is of another codec
// or holds none.
template <class TAdapter>
TAdapter* ZeBuiltinAdapter(AVCodecContext* context) {
  if (!context || !TAdapter::Accepts(context->codec_id)) return nullptr;
  return static_cast<TAdapter*>(context->opaque);
}

// 0 with a ready adapter in context->opaque; -1 for another codec, when
// memory runs out or when the adapter's library failed to start.
template <class TAdapter>
int ZeOpenBuiltinCodec(AVCodecContext* context) {
  if (!context || !TAdapter::Accepts(context->codec_id)) return -1;
  TAdapter* adapter = new (std::nothrow) TAdapter();
  if (!adapter) return -1;
  if (!adapter->IsReady()) {
    delete adapter;
    return -1;
  }
  context->opaque = adapter;
  return 0;
}

// Destroys the adapter and clears the pointer; always 0.
template <class TAdapter>
int ZeCloseBuiltinCodec(AVCodecContext* context) {
  if (!context || !TAdapter::Accepts(context->codec_id)) return 0;
  delete static_cast<TAdapter*>(context->opaque);
  context->opaque = nullptr;
  return 0;
}
