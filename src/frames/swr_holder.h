// The one owner of FFmpeg's resampler objects.
#pragma once

extern "C" {
#include <libswresample/swresample.h>
}

#include <memory>

struct ZeSwrDeleter {
  void operator()(SwrContext* context) const { swr_free(&context); }
};

using ZeSwrContextPtr = std::unique_ptr<SwrContext, ZeSwrDeleter>;
