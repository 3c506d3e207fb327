// What the flat-function suites share: a decoder made the way a C host
// makes one, destroyed the same way.
#pragma once

#include <memory>
#include <string>

#include <duvizeziru/api/decoder_host_api.h>
#include <duvizeziru/api/last_error.h>
#include <duvizeziru/core/lifecycle.h>

struct ZeDecoderDestroyer {
  void operator()(IZeDecoderInterface* d) const { ZeDestroyDecoder(d); }
};
using ZeDecoderHandle = std::unique_ptr<IZeDecoderInterface, ZeDecoderDestroyer>;

inline ZeDecoderHandle ZeOpenForTest(const std::string& path) {
  ZeInitialiduVizezIru();
  return ZeDecoderHandle(ZeCreateDecoder(path.c_str()));
}
