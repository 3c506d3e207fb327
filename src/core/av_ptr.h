// Owners of FFmpeg objects: one deleter and one std::unique_ptr name per
// FFmpeg type, so each object is released once, by its holder, with the free
// call FFmpeg pairs with its allocator.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <memory>

#include <duvizeziru/core/lifecycle.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/buffer.h>
#include <libavutil/dict.h>
#include <libavutil/frame.h>
#include <libavutil/mem.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

struct ZeCodecContextDeleter {
  void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};
// A codec context opened under the global lock, which closing takes again.
struct ZeLockedCodecContextDeleter {
  void operator()(AVCodecContext* context) const {
    ZeCodecLibLock lock;
    avcodec_free_context(&context);
  }
};
struct ZePacketDeleter {
  void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
struct ZeFrameDeleter {
  void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
// An output context: closes its byte stream (when one was opened) and frees it.
struct ZeOutputContextDeleter {
  void operator()(AVFormatContext* context) const {
    if (context->pb && !(context->oformat->flags & AVFMT_NOFILE)) avio_closep(&context->pb);
    avformat_free_context(context);
  }
};
// An input context opened by avformat_open_input.
struct ZeInputContextDeleter {
  void operator()(AVFormatContext* context) const { avformat_close_input(&context); }
};
struct ZeDictionaryDeleter {
  void operator()(AVDictionary* dictionary) const { av_dict_free(&dictionary); }
};
struct ZeBufferPoolDeleter {
  void operator()(AVBufferPool* pool) const { av_buffer_pool_uninit(&pool); }
};
struct ZeSwrContextDeleter {
  void operator()(SwrContext* context) const { swr_free(&context); }
};
struct ZeSwsContextDeleter {
  void operator()(SwsContext* context) const { sws_freeContext(context); }
};
// A custom byte stream: its buffer (which FFmpeg may have replaced) and itself.
struct ZeIoContextDeleter {
  void operator()(AVIOContext* context) const {
    av_freep(&context->buffer);
    avio_context_free(&context);
  }
};
// Memory from FFmpeg's allocator (av_malloc, av_mallocz, av_strdup, ...).
struct ZeAvFreeDeleter {
  void operator()(void* memory) const { av_free(memory); }
};

using ZeCodecContextPtr = std::unique_ptr<AVCodecContext, ZeCodecContextDeleter>;
using ZeLockedCodecContextPtr = std::unique_ptr<AVCodecContext, ZeLockedCodecContextDeleter>;
using ZePacketPtr = std::unique_ptr<AVPacket, ZePacketDeleter>;
using ZeFramePtr = std::unique_ptr<AVFrame, ZeFrameDeleter>;
using ZeOutputContextPtr = std::unique_ptr<AVFormatContext, ZeOutputContextDeleter>;
using ZeInputContextPtr = std::unique_ptr<AVFormatContext, ZeInputContextDeleter>;
using ZeDictionaryPtr = std::unique_ptr<AVDictionary, ZeDictionaryDeleter>;
using ZeBufferPoolPtr = std::unique_ptr<AVBufferPool, ZeBufferPoolDeleter>;
using ZeSwrContextPtr = std::unique_ptr<SwrContext, ZeSwrContextDeleter>;
using ZeSwsContextPtr = std::unique_ptr<SwsContext, ZeSwsContextDeleter>;
using ZeIoContextPtr = std::unique_ptr<AVIOContext, ZeIoContextDeleter>;
template <class T>
using ZeAvPointer = std::unique_ptr<T, ZeAvFreeDeleter>;
using ZeAvBufferPtr = ZeAvPointer<uint8_t>;

// A zeroed FFmpeg buffer of size bytes; null when memory runs out.
inline ZeAvBufferPtr ZeAllocAvBuffer(size_t size) {
  return ZeAvBufferPtr(static_cast<uint8_t*>(av_mallocz(size)));
}
