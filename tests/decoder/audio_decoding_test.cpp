// The audio decoding path on packets handed in by the test (no threads).
#include "decoder/decoder_probe.h"

#include <string.h>

namespace {

using ZeAudioDecodingTest = ZeDecoderTest;

// The first packet of the chosen audio stream, taken from its queue.
AVPacket* FirstAudioPacket(CZeDecoderProbe& d) {
  for (int r = d.ReadPacket(); r >= 0; r = d.ReadPacket())
    if (r == ZE_STREAM_KIND_AUDIO) return static_cast<AVPacket*>(d.PacketQueue(ZE_STREAM_KIND_AUDIO).Get());
  return nullptr;
}

// p's first n bytes as a packet of its own; p keeps the rest.
AVPacket* SplitFront(CZeDecoderProbe& d, AVPacket* p, int n) {
  AVPacket* front = d.AllocPacket();
  av_new_packet(front, n);
  memcpy(front->data, p->data, n);
  front->stream_index = p->stream_index;
  front->pts = p->pts;
  front->dts = p->dts;
  d.generateRemainPacket(p, n);
  p->pts = p->dts = AV_NOPTS_VALUE;
  return front;
}

TEST_F(ZeAudioDecodingTest, AnMp2FrameCutInTwoIsHeldBackAndJoined) {
  auto d = Open("decoder_two_video.mkv");  // MP2 audio, 64 kbit/s, 22.05 kHz
  AVPacket* whole = FirstAudioPacket(*d);
  ASSERT_NE(whole, nullptr);
  int need = 0;
  ASSERT_TRUE(d->audioFrameDataEnough(whole, AV_CODEC_ID_MP2, need));
  ASSERT_EQ(need, whole->size);
  int64_t pts = whole->pts;
  AVPacket* front = SplitFront(*d, whole, 100);

  CZeAudioFrame frame;
  bool keep = false;
  EXPECT_EQ(d->DecodeAudioFrame(&frame, front, keep, false), 2);
  EXPECT_TRUE(keep);
  // As the outer loop keeps it: pending, not ready; the rest comes queued.
  d->PendingPacket(ZE_STREAM_KIND_AUDIO) = front;
  d->AudioPendingReady() = false;
  d->PacketQueue(ZE_STREAM_KIND_AUDIO).Put(whole);
  ASSERT_EQ(d->DecodeAudioFrame(&frame), 0);
  EXPECT_EQ(frame.GetDataSize(), 1152 * 2);  // one mono 16-bit frame
  EXPECT_EQ(frame.GetTimestamp(), d->GetAudioTimeStamp(pts));
  EXPECT_EQ(d->PendingPacket(ZE_STREAM_KIND_AUDIO), nullptr);
  d->ClearPacketQueue();
}

TEST_F(ZeAudioDecodingTest, APacketOfTwoFramesGivesBothTheSecondTimedAfterTheFirst) {
  auto d = Open("decoder_two_audio.mka");
  ASSERT_TRUE(d->SetAudioStreamIndex(0));  // AC-3, 48 kHz, built-in decoder
  AVPacket* first = FirstAudioPacket(*d);
  ASSERT_NE(first, nullptr);
  AVPacket* second = nullptr;
  for (int r = d->ReadPacket(); r >= 0 && !second; r = d->ReadPacket())
    if (r == ZE_STREAM_KIND_AUDIO) second = static_cast<AVPacket*>(d->PacketQueue(ZE_STREAM_KIND_AUDIO).Get());
  ASSERT_NE(second, nullptr);
  // One packet holding both frames, with the first one's time.
  int own = first->size;
  ASSERT_EQ(av_grow_packet(first, second->size), 0);
  memcpy(first->data + own, second->data, second->size);
  d->ReleasePacket(second);

  CZeAudioFrame frame;
  bool keep = false;
  ASSERT_EQ(d->DecodeAudioFrame(&frame, first, keep, false), 0);
  EXPECT_TRUE(keep);
  EXPECT_EQ(first->size, own);  // the second frame's bytes remain
  int64_t t1 = frame.GetTimestamp();
  // The adapter's mono layout has five slots, the centre one sounding.
  EXPECT_EQ(frame.GetDataSize(), 1536 * 2 * frame.GetChannel());
  ASSERT_EQ(d->DecodeAudioFrame(&frame, first, keep, false), 0);
  EXPECT_FALSE(keep);
  EXPECT_EQ(frame.GetTimestamp() - t1, 320000);  // 1536 samples at 48 kHz
  d->ReleasePacket(first);
  d->ClearPacketQueue();
}

TEST_F(ZeAudioDecodingTest, TheFlushPacketDropsThePendingPacket) {
  auto d = Open("decoder_two_video.mkv");
  AVPacket* whole = FirstAudioPacket(*d);
  ASSERT_NE(whole, nullptr);
  d->ClearPacketQueue();
  d->PendingPacket(ZE_STREAM_KIND_AUDIO) = SplitFront(*d, whole, 100);
  d->ReleasePacket(whole);
  d->PacketQueue(ZE_STREAM_KIND_AUDIO).Put(d->FlushPacket());
  CZeAudioFrame frame;
  // After the flush the file is read on from where it was: a frame comes.
  EXPECT_EQ(d->DecodeAudioFrame(&frame), 0);
  EXPECT_EQ(d->PendingPacket(ZE_STREAM_KIND_AUDIO), nullptr);
  d->ClearPacketQueue();
}

TEST_F(ZeAudioDecodingTest, APacketThatFailsCostsThatPacketOnly) {
  ZeLogCapture log;
  auto d = Open("decoder_two_video.mkv");
  AVPacket* good = FirstAudioPacket(*d);
  ASSERT_NE(good, nullptr);
  // Not an MPEG audio header: no frame length to wait for; the decoder
  // refuses the bytes.
  AVPacket* bad = d->AllocPacket();
  av_new_packet(bad, 64);
  memset(bad->data, 0x11, 64);
  bad->stream_index = good->stream_index;
  CZeAudioFrame frame;
  bool keep = true;
  int r = d->DecodeAudioFrame(&frame, bad, keep, false);
  EXPECT_FALSE(keep);
  d->ReleasePacket(bad);
  EXPECT_LT(r, 0);
  EXPECT_EQ(log.Count("Failed to decode audio frame:" + ZeTestDataPath("decoder_two_video.mkv"), 1), 1);
  // The next good packet decodes as if nothing happened.
  EXPECT_EQ(d->DecodeAudioFrame(&frame, good, keep, false), 0);
  EXPECT_EQ(frame.GetDataSize(), 1152 * 2);
  d->ReleasePacket(good);
  d->ClearPacketQueue();
}

}  // namespace
