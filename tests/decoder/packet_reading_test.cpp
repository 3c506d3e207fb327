// Reading and filing packets, the flush packet, and payload trimming.
#include "decoder/decoder_probe.h"

#include <algorithm>
#include <thread>
#include <vector>

namespace {

using ZePacketReadingTest = ZeDecoderTest;

// What a video thread with an empty queue does: read until its own kind.
int readUntil(CZeDecoderProbe& d, int kind, std::vector<int>* others) {
  for (;;) {
    int r = d.ReadPacket();
    if (r == kind || r < 0) return r;
    others->push_back(r);
  }
}

void drain(CZeDecoderProbe& d) { d.ClearPacketQueue(); }

TEST_F(ZePacketReadingTest, VideoReaderFilesAudioPacketsOnTheWay) {
  auto d = Open("decoder_avs.mkv");
  // The file interleaves: audio comes first, then video.
  std::vector<int> others;
  ASSERT_EQ(readUntil(*d, 0, &others), 0);
  int audio = 0;
  for (int r : others) {
    EXPECT_TRUE(r == 1 || r == 3) << r;  // subtitles are not chosen: released
    audio += r == 1;
  }
  EXPECT_GT(audio, 0);
  EXPECT_EQ(d->PacketQueue(ZE_STREAM_KIND_AUDIO).Count(), audio);
  EXPECT_EQ(d->PacketQueue(ZE_STREAM_KIND_VIDEO).Count(), 1);
  EXPECT_EQ(d->PacketQueue(ZE_STREAM_KIND_SUBTITLE).Count(), 0);
  // The audio thread now finds its packets waiting, in file order.
  int64_t last = INT64_MIN;
  while (void* item = d->PacketQueue(ZE_STREAM_KIND_AUDIO).Get()) {
    auto* p = static_cast<AVPacket*>(item);
    EXPECT_EQ(p->stream_index, d->GetAudioStreamFileIndex());
    EXPECT_GE(p->dts, last);
    last = p->dts;
    d->ReleasePacket(p);
  }
  drain(*d);
}

TEST_F(ZePacketReadingTest, EveryPacketOfTheFileIsFiledOrReleased) {
  auto d = Open("decoder_avs.mkv");
  ASSERT_TRUE(d->SetSubtitleStreamIndex(0));
  int counts[4] = {};
  for (int r = d->ReadPacket(); r >= 0; r = d->ReadPacket()) ++counts[r];
  EXPECT_EQ(d->ReadPacket(), -1);  // and stays at the end
  EXPECT_EQ(counts[0], 25);
  EXPECT_EQ(counts[2], 2);
  EXPECT_EQ(counts[3], 0);
  EXPECT_GT(counts[1], 0);
  for (int k = 0; k < ZE_STREAM_KIND_COUNT; ++k)
    EXPECT_EQ(d->PacketQueue(static_cast<ZeStreamKind>(k)).Count(), counts[k]);
  drain(*d);
  EXPECT_EQ(d->Pool().FreeCount(), d->Pool().Capacity() - 1);  // all but the flush packet
}

TEST_F(ZePacketReadingTest, PacketsOfUnchosenStreamsAreReleased) {
  auto d = Open("decoder_avs.mkv");
  int released = 0;
  for (int r = d->ReadPacket(); r >= 0; r = d->ReadPacket()) {
    released += r == 3;
    // Nothing piles up but the chosen kinds.
    EXPECT_EQ(d->PacketQueue(ZE_STREAM_KIND_SUBTITLE).Count(), 0);
  }
  EXPECT_EQ(released, 2);  // the two subtitles
  drain(*d);
}

TEST_F(ZePacketReadingTest, PoolReusesPacketsInsteadOfGrowing) {
  auto d = Open("decoder_two_video.mkv");
  for (int round = 0; round < 3; ++round) {
    for (int r = d->ReadPacket(); r >= 0; r = d->ReadPacket()) {
      // Hand every packet back at once, as a decoding thread would.
      CZePacketQueue& queue = d->PacketQueue(static_cast<ZeStreamKind>(r == 3 ? 0 : r));
      while (void* p = queue.Get()) d->ReleasePacket(static_cast<AVPacket*>(p));
    }
    d->Seek(0);
  }
  // The flush packet plus the one packet in flight at a time.
  EXPECT_EQ(d->Pool().Capacity(), 2u);
}

TEST_F(ZePacketReadingTest, ClearingQueuesKeepsTheFlushPacket) {
  auto d = Open("decoder_two_video.mkv");
  for (int i = 0; i < 10; ++i) d->ReadPacket();
  AVPacket* flush = d->FlushPacket();
  ASSERT_NE(flush, nullptr);
  const uint8_t* marker = flush->data;
  for (int k = 0; k < ZE_STREAM_KIND_COUNT; ++k)
    d->PacketQueue(static_cast<ZeStreamKind>(k)).Put(flush);
  d->ClearPacketQueue();
  for (int k = 0; k < ZE_STREAM_KIND_COUNT; ++k)
    EXPECT_EQ(d->PacketQueue(static_cast<ZeStreamKind>(k)).Count(), 0);
  EXPECT_EQ(flush->data, marker);
  EXPECT_STREQ(reinterpret_cast<const char*>(marker), "Flush Data");
  EXPECT_TRUE(d->IsFlushPacket(flush));
  EXPECT_EQ(d->Pool().FreeCount(), d->Pool().Capacity() - 1);
  // Recognised by its payload pointer, not its content.
  AVPacket* lookalike = d->AllocPacket();
  uint8_t text[] = "Flush Data";
  lookalike->data = text;
  EXPECT_FALSE(d->IsFlushPacket(lookalike));
  lookalike->data = nullptr;
  d->ReleasePacket(lookalike);
}

class ZePacketPayloadTest : public ZeDecoderTest {
protected:
  void SetUp() override {
    d = Open("decoder_two_video.mkv");
    p = d->AllocPacket();
    ASSERT_EQ(av_new_packet(p, 100), 0);
    for (int i = 0; i < 100; ++i) p->data[i] = static_cast<uint8_t>(i);
  }
  void TearDown() override { d->ReleasePacket(p); }
  std::unique_ptr<CZeDecoderProbe> d;
  AVPacket* p = nullptr;
};

TEST_F(ZePacketPayloadTest, RemainKeepsTheUnconsumedTail) {
  uint8_t* data = p->data;
  EXPECT_TRUE(d->generateRemainPacket(p, 30));
  EXPECT_EQ(p->data, data);
  ASSERT_EQ(p->size, 70);
  for (int i = 0; i < 70; ++i) EXPECT_EQ(p->data[i], i + 30);
  for (int i = 70; i < 100; ++i) EXPECT_EQ(p->data[i], 0);
}

TEST_F(ZePacketPayloadTest, RemainChangesNothingForZeroOrAll) {
  for (int n : {0, 100, 150, -5}) {
    EXPECT_TRUE(d->generateRemainPacket(p, n));
    EXPECT_EQ(p->size, 100);
    EXPECT_EQ(p->data[0], 0);
    EXPECT_EQ(p->data[99], 99);
  }
  EXPECT_TRUE(d->generateRemainPacket(nullptr, 10));
}

TEST_F(ZePacketPayloadTest, RemainNeverWritesIntoASharedPayload) {
  AVPacket* copy = av_packet_clone(p);
  ASSERT_NE(copy, nullptr);
  EXPECT_TRUE(d->generateRemainPacket(p, 30));
  EXPECT_EQ(p->size, 70);
  EXPECT_EQ(p->data[0], 30);
  EXPECT_EQ(copy->data[0], 0);
  EXPECT_EQ(copy->data[99], 99);
  av_packet_free(&copy);
}

TEST_F(ZePacketPayloadTest, SyncWordSearch) {
  p->data[0] = 0x0B;
  p->data[1] = 0x77;
  EXPECT_EQ(d->synWorkPos(0x0B77, p), 0);
  EXPECT_FALSE(d->nextSynWorkExist(0x0B77, p));  // the match at 0 is skipped
  p->data[60] = 0x0B;
  p->data[61] = 0x77;
  EXPECT_TRUE(d->nextSynWorkExist(0x0B77, p));
  p->data[0] = 0;
  EXPECT_EQ(d->synWorkPos(0x0B77, p), 60);
  p->data[98] = 0x7F;
  p->data[99] = 0xFE;
  EXPECT_EQ(d->synWorkPos(0x7FFE, p), 98);  // the last pair counts
  EXPECT_EQ(d->synWorkPos(0xABCD, p), -1);
  EXPECT_EQ(d->synWorkPos(0x0B77, nullptr), 0);
  EXPECT_FALSE(d->nextSynWorkExist(0x0B77, nullptr));
}

}  // namespace

namespace {

// Two decoding threads sharing the reader: each takes from its own queue and
// reads for both when it is empty. Every packet reaches its kind once, in
// file order.
TEST_F(ZePacketReadingTest, ThreadedReadersShareTheFile) {
  auto d = Open("decoder_avs.mkv");
  auto consume = [&d](ZeStreamKind kind, std::vector<int64_t>* seen) {
    CZePacketQueue& queue = d->PacketQueue(kind);
    for (;;) {
      auto* p = static_cast<AVPacket*>(queue.Get());
      if (!p) {
        int r = d->ReadPacket();
        if (r < 0 && queue.Count() == 0) return;
        continue;
      }
      seen->push_back(p->pos);
      d->ReleasePacket(p);
    }
  };
  std::vector<int64_t> video, audio;
  std::thread videoThread(consume, ZE_STREAM_KIND_VIDEO, &video);
  std::thread audioThread(consume, ZE_STREAM_KIND_AUDIO, &audio);
  videoThread.join();
  audioThread.join();
  EXPECT_EQ(video.size(), 25u);
  EXPECT_TRUE(std::is_sorted(video.begin(), video.end()));
  EXPECT_TRUE(std::is_sorted(audio.begin(), audio.end()));
  auto single = Open("decoder_avs.mkv");
  size_t expectedAudio = 0;
  for (int r = single->ReadPacket(); r >= 0; r = single->ReadPacket()) expectedAudio += r == 1;
  single->ClearPacketQueue();
  EXPECT_EQ(audio.size(), expectedAudio);
  EXPECT_EQ(d->Pool().FreeCount(), d->Pool().Capacity() - 1);
}

}  // namespace

namespace {

int FullQueueWarnings(ZeLogCapture& log) {
  int warnings = 0;
  for (const ZeLogLine& line : log.Lines())
    warnings += line.level == ZE_LOG_WARNING &&
                line.message.find("audio packet queue is full") != std::string::npos;
  return warnings;
}

// Reads until the audio queue turns a packet away (true) or the file ends.
bool ReadUntilAudioTurnedAway(CZeDecoderProbe& d) {
  CZePacketQueue& queue = d.PacketQueue(ZE_STREAM_KIND_AUDIO);
  for (;;) {
    int before = queue.Count();
    int r = d.ReadPacket();
    if (r < 0) return false;
    if (r == ZE_STREAM_KIND_AUDIO && queue.Count() == before) return true;
  }
}

void TakeAudioPackets(CZeDecoderProbe& d, int n) {
  CZePacketQueue& queue = d.PacketQueue(ZE_STREAM_KIND_AUDIO);
  for (int i = 0; i < n; ++i) d.ReleasePacket(static_cast<AVPacket*>(queue.Get()));
}

// An audio thread that takes a packet now and then while nobody takes the
// frames keeps its queue at the bound: that is one spell, said once, and a
// new one only after the queue really drained.
TEST_F(ZePacketReadingTest, AFullQueueIsReportedOncePerSpell) {
  std::string path = ZeTestOutputPath("packet_reading_tiny_packets.mka");
  int status = -1;
  ZeRunCommand("ffmpeg -nostdin -v error -y -f lavfi -i "
               "sine=sample_rate=48000:samples_per_frame=48:duration=30 -c:a pcm_s16le '" +
                   path + "'",
               &status);
  ASSERT_EQ(status, 0);
  auto d = std::make_unique<CZeDecoderProbe>(path);
  ASSERT_EQ(d->getLastError(), 0u);
  ZeLogCapture log;
  ASSERT_TRUE(ReadUntilAudioTurnedAway(*d));
  EXPECT_EQ(d->PacketQueue(ZE_STREAM_KIND_AUDIO).Count(), CZePacketQueue::kMaxPackets);
  for (int i = 0; i < 5; ++i) {
    TakeAudioPackets(*d, 1);
    ASSERT_TRUE(ReadUntilAudioTurnedAway(*d));
  }
  EXPECT_EQ(FullQueueWarnings(log), 1);
  TakeAudioPackets(*d, CZePacketQueue::kMaxPackets / 2 + 1);
  ASSERT_TRUE(ReadUntilAudioTurnedAway(*d));
  EXPECT_EQ(FullQueueWarnings(log), 2);
  d->ClearPacketQueue();
}

}  // namespace
