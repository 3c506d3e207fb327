/*
 * Adapts a byte source to FFmpeg's callback-driven input: one function wraps the source in a
 * read-only AVIOContext whose callbacks forward reads and seeks, and the other opens a demuxer on
 * that context.
 */
#include "input/byte_source.h"

namespace {

// Whole DVD sectors, and large enough for the demuxer's probing reads.
constexpr int kIoBufferSize = 32 * 2048;

int readPacket(void* opaque, uint8_t* buffer, int size) {
  int got = static_cast<IZeByteSource*>(opaque)->Read(buffer, size);
  // FFmpeg expects AVERROR_EOF at the end, not a count of zero.
  return got == 0 ? AVERROR_EOF : got;
}

int64_t seek(void* opaque, int64_t offset, int whence) {
  IZeByteSource* source = static_cast<IZeByteSource*>(opaque);
  int64_t target;
  switch (whence & ~AVSEEK_FORCE) {
    // A size query moves nothing; the other cases return the new position.
    case AVSEEK_SIZE: return source->Size();
    case SEEK_SET: target = offset; break;
    case SEEK_CUR: target = source->Position() + offset; break;
    case SEEK_END: target = source->Size() + offset; break;
    default: return AVERROR(EINVAL);
  }
  return source->SeekTo(target) ? target : AVERROR(EINVAL);
}

}  // namespace

int ZeOpenSourceFormat(ZeInputContextPtr& format, AVIOContext* io, const char* url,
                       const char* demuxer) {
  // A null io stands for failed allocation, so callers may pass ZeMakeSourceIo's result unchecked.
  if (!io) return AVERROR(ENOMEM);
  AVFormatContext* opening = avformat_alloc_context();
  if (!opening) return AVERROR(ENOMEM);
  opening->pb = io;
  opening->flags |= AVFMT_FLAG_CUSTOM_IO;
  // FFmpeg frees the context and clears the pointer when opening fails.
  int result = avformat_open_input(&opening, url, av_find_input_format(demuxer), nullptr);
  format.reset(opening);
  return result;
}

ZeIoContextPtr ZeMakeSourceIo(IZeByteSource* source) {
  uint8_t* buffer = static_cast<uint8_t*>(av_malloc(kIoBufferSize));
  if (!buffer) return nullptr;
  AVIOContext* io = avio_alloc_context(buffer, kIoBufferSize, 0, source, readPacket, nullptr, seek);
  // Once made, the context owns the buffer; only a failed call leaves it to be freed here.
  if (!io) av_free(buffer);
  return ZeIoContextPtr(io);
}
