// A host that takes pictures more slowly than the file is read, while it
// keeps its sound ahead of them: the full video packet queue makes the
// reader wait, and no picture is lost.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include <duvizeziru/core/lifecycle.h>
#include <duvizeziru/core/text.h>
#include <duvizeziru/decoder/decoder.h>

#include "decoder/decoding_support.h"
#include "support/log_capture.h"
#include "support/test_paths.h"

namespace {

// Lossless pictures of about a megabyte: three seconds hold more payload
// than a packet queue may keep.
const std::string& largePictureFile() {
  static const std::string path = [] {
    std::string out = ZeTestOutputPath("slow_host_large_pictures.mkv");
    ZeRunCommand("ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=s=1280x720:r=25 -f lavfi -i sine "
                 "-t 3 -vf noise=alls=20:allf=t -c:v ffv1 -c:a aac '" + out + "'");
    return out;
  }();
  return path;
}

constexpr long long kTicksPerSecond = 10000000;

// Takes a picture every few milliseconds and, after each, the sound up to
// leadTicks past it, as an encoder that buffers its sound does.
int pullSlowly(CZeDecoder& d, long long leadTicks) {
  int pictures = 0;
  bool audioDone = false;
  while (CZeVideoFrame* v = d.GetNextVideoFrame()) {
    long long shown = v->GetTimestamp();
    ++pictures;
    v->SignalSemaSucceed();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    while (!audioDone) {
      CZeAudioFrame* a = d.GetNextAudioFrame();
      audioDone = !a;
      if (!a) break;
      long long heard = a->GetTimestamp();
      a->SignalSemaSucceed();
      if (heard > shown + leadTicks) break;
    }
  }
  while (CZeAudioFrame* a = d.GetNextAudioFrame()) a->SignalSemaSucceed();
  return pictures;
}

int fullQueueWarnings(ZeLogCapture& log) {
  int warnings = 0;
  for (const ZeLogLine& line : log.Lines())
    warnings += line.level == ZE_LOG_WARNING &&
                line.message.find("packet queue is full") != std::string::npos;
  return warnings;
}

TEST(SlowVideoHostThreaded, GetsEveryPictureOfALargePictureFile) {
  ZeInitialiduVizezIru();
  const std::string& path = largePictureFile();
  ZeLogCapture log;
  auto d = std::make_unique<CZeStartedDecoder>(path);
  ASSERT_EQ(d->getLastError(), 0u);
  d->StartDecoder();
  int pictures = pullSlowly(*d, kTicksPerSecond * 3 / 2);
  EXPECT_EQ(pictures, ZeProbeVideoFrames(path, d->GetVideoStreamFileIndex()));
  EXPECT_EQ(fullQueueWarnings(log), 0);
}

}  // namespace
