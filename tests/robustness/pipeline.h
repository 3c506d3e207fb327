// A conversion inside the test program: one decoder's frames through one
// muxer, the way the converter hands them on, with the muxer tests' profile
// of MPEG-2 video and MP2 audio in an MPEG program stream.
#pragma once

#include <memory>
#include <string>

#include "muxer/muxer_test_helpers.h"
#include "robustness/robustness_support.h"

struct ZePipelineResult {
  bool opened = false;       // decoder and muxer both ready
  bool finished = false;     // finishMuxer()'s answer
  long long pictures = 0;    // pictures written
  long long audioFrames = 0; // audio frames written
};

// Converts source into outPath. The muxer converts what it is given in
// place, so pictures are copied out of the decoder's pool first, as the
// converter does; audio frames are written straight from the pool.
inline ZePipelineResult ZeConvertInProcess(const std::string& source, const std::string& outPath) {
  ZePipelineResult result;
  ZeTestVideo video;
  ZeTestAudio audio;
  std::unique_ptr<CZeMuxerContext> profile = ZeMakeProfile(ZE_MUXER_MPG, &video, &audio);
  std::u16string in = ZeWidePath(source);
  CZeDecoder decoder(in.c_str());
  std::u16string out = ZeWidePath(outPath);
  CZeMuxer muxer(out.c_str(), profile.get());
  if (decoder.getLastError() != 0 || !muxer.isMuxerOK()) return result;
  result.opened = true;
  decoder.StartDecoder();
  CZeVideoFrame copy;
  CZeVideoFrame* picture = decoder.GetNextVideoFrame();
  CZeAudioFrame* sound = decoder.GetNextAudioFrame();
  while (picture || sound) {
    if (picture && (!sound || picture->GetTimestamp() <= sound->GetTimestamp())) {
      copy = *picture;
      picture->SignalSemaSucceed();
      if (muxer.writeVideoFrame(&copy) == 1) ++result.pictures;
      picture = decoder.GetNextVideoFrame();
    } else {
      muxer.writeAudioFrame(sound);
      ++result.audioFrames;
      sound->SignalSemaSucceed();
      sound = decoder.GetNextAudioFrame();
    }
  }
  result.finished = muxer.finishMuxer();
  return result;
}
