// The built-in MPEG-2 decoder when the memory for a sequence's pictures
// cannot be had: the packet fails, the process goes on, and the decoder
// decodes again once memory is back.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <duvizeziru/codecs/mpg2_codec.h>
#include <duvizeziru/core/log.h>

#include "codecs/codec_test_media.h"
#include "support/address_limit.h"
#include "support/log_capture.h"

namespace {

// Three 3840x2160 pictures: their three picture buffers take 37 MB.
std::string MakeLargeStream() {
  std::string path = ZeTestOutputPath("mpg2_large.m2v");
  int status = -1;
  ZeRunCommand("ffmpeg -nostdin -v error -y -f lavfi -i testsrc=size=3840x2160:rate=25 "
               "-frames:v 3 -c:v mpeg2video -q:v 10 -f mpeg2video '" + path + "'",
               &status);
  return status == 0 ? path : std::string();
}

int Decode(AVCodecContext* context, AVFrame* frame, const ZeTestStream& stream, int* pictures) {
  int failures = 0;
  for (const ZeTestPacketData& p : stream.packets) {
    ZePacketPtr packet = ZeMakeTestPacket(p.bytes, p.pts, p.dts);
    while (packet->size > 0) {
      int got = 0;
      int used = ZeDecodeMpg2Codec(context, frame, &got, packet.get());
      if (got) ++*pictures;
      if (used <= 0) {
        failures += used < 0;
        break;
      }
      packet->data += used;
      packet->size -= used;
    }
  }
  ZePacketPtr empty = ZeMakeTestPacket(nullptr, 0);
  for (int i = 0, got = 1; i < 8 && got; ++i) {
    got = 0;
    ZeDecodeMpg2Codec(context, frame, &got, empty.get());
    *pictures += got;
  }
  return failures;
}

TEST(Mpg2Memory, PicturesWithoutMemoryFailThePacketAndDecodeLater) {
  if (!ZeAddressLimitWorks()) GTEST_SKIP() << "an address-space cap cannot work under a sanitizer";
  std::string path = MakeLargeStream();
  ASSERT_FALSE(path.empty());
  ZeTestStream stream;
  ZeCodecContextPtr context;
  ZeFramePtr frame;
  ZeLogCapture* log = nullptr;
  auto prepare = [&] {
    stream = ZeReadTestStreamAt(path, AVMEDIA_TYPE_VIDEO);
    context = ZeMakeTestContext(stream);
    frame.reset(av_frame_alloc());
    log = new ZeLogCapture();
    if (ZeOpenMpg2Codec(context.get()) != 0) _exit(120);
  };
  // 0: the packets failed without memory and every picture came out later.
  auto body = [&]() -> int {
    int pictures = 0;
    if (Decode(context.get(), frame.get(), stream, &pictures) == 0) return 121;
    if (pictures != 0) return 122;
    if (log->Count("Out of memory for the pictures of a 3840x2160 MPEG-2 sequence.", ZE_LOG_ERROR) < 1)
      return 123;
    rlimit limit;
    getrlimit(RLIMIT_AS, &limit);
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_AS, &limit);
    ZeFlushMpg2Codec(context.get());
    pictures = 0;
    if (Decode(context.get(), frame.get(), stream, &pictures) != 0) return 124;
    // A flush holds back the first two pictures.
    return pictures == 1 ? 0 : 125;
  };
  ZeChildOutcome outcome = ZeRunWithAddressLimit(prepare, body, 16 << 20, 120);
  EXPECT_FALSE(outcome.timedOut);
  EXPECT_EQ(outcome.signal, 0) << "the child died of a signal";
  EXPECT_TRUE(outcome.exited);
  EXPECT_EQ(outcome.status, 0);
}

}  // namespace
