// A file whose only picture is a still attached to it (an album cover): the
// video ends after that picture, so a host that takes its pictures first
// gets the end at once and then every sample of the sound, not just what
// the packet queues held while the video thread searched the whole file.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <duvizeziru/core/lifecycle.h>
#include <duvizeziru/core/text.h>
#include <duvizeziru/decoder/decoder.h>

#include "decoder/decoding_support.h"
#include "support/log_capture.h"
#include "support/test_paths.h"

namespace {

// Seven minutes of MP3 at 48 kHz: more frames (17,500) than an audio packet
// queue may hold, behind one cover picture.
const std::string& coveredSong() {
  static const std::string path = [] {
    std::string out = ZeTestOutputPath("attached_picture_song.mp3");
    ZeRunCommand("ffmpeg -nostdin -v error -y -f lavfi -i sine=r=48000:d=420 -f lavfi -i "
                 "color=s=64x48:d=0.04 -map 0 -map 1 -c:a libmp3lame -b:a 32k -c:v mjpeg "
                 "-disposition:v attached_pic -frames:v 1 '" + out + "'");
    return out;
  }();
  return path;
}

TEST(AttachedPictureThreaded, PicturesFirstThenEverySample) {
  ZeInitialiduVizezIru();
  const std::string& path = coveredSong();
  ZeLogCapture log;
  auto d = std::make_unique<CZeStartedDecoder>(path);
  ASSERT_EQ(d->getLastError(), 0u);
  ASSERT_TRUE(d->VideoStreamValidate()) << "the cover is the video stream";
  ASSERT_TRUE(d->StartDecoder());

  int pictures = 0;
  while (CZeVideoFrame* v = d->GetNextVideoFrame()) {
    ++pictures;
    v->SignalSemaSucceed();
  }
  EXPECT_EQ(pictures, 1);

  long long samples = 0;
  while (CZeAudioFrame* a = d->GetNextAudioFrame()) {
    samples += ZeAudioFrameSamples(*a);
    a->SignalSemaSucceed();
  }
  // The encoder's delay and padding make the count differ from 420 s by a
  // frame or two, nothing like the minutes a full queue used to drop.
  EXPECT_NEAR(samples / 48000.0, 420.0, 0.1);
  for (const ZeLogLine& line : log.Lines())
    EXPECT_EQ(line.message.find("packet queue is full"), std::string::npos) << line.message;
}

}  // namespace
