// Owner of memory that comes from FFmpeg's allocator and goes back to it.
#pragma once

#include <memory>

extern "C" {
#include <libavutil/mem.h>
}

struct ZeAvFreeDeleter {
  void operator()(void* memory) const { av_free(memory); }
};

template <class T>
using ZeAvPointer = std::unique_ptr<T, ZeAvFreeDeleter>;
