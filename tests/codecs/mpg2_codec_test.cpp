// The MPEG-2 decoder over libmpeg2, on real streams, against FFmpeg's own
// mpeg2video decoder.
#include <gtest/gtest.h>

#include <math.h>

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
}

#include <duvizeziru/codecs/mpg2_codec.h>

#include "codecs/codec_test_media.h"
#include "support/log_capture.h"

namespace {

// A picture copied out of a decoder's frame, planes without padding.
struct Picture {
  int width = 0, height = 0;
  AVPixelFormat format = AV_PIX_FMT_NONE;
  std::vector<uint8_t> planes[3];
  int linesize[3] = {0, 0, 0};
  int64_t timestamp = AV_NOPTS_VALUE;
  int frameNumber = 0;
};

Picture CopyPicture(const AVFrame* frame, AVPixelFormat format, int width, int height) {
  Picture picture;
  picture.width = width;
  picture.height = height;
  picture.format = format;
  const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(format);
  for (int p = 0; p < 3; ++p) {
    int w = p ? AV_CEIL_RSHIFT(width, desc->log2_chroma_w) : width;
    int h = p ? AV_CEIL_RSHIFT(height, desc->log2_chroma_h) : height;
    picture.linesize[p] = frame->linesize[p];
    for (int y = 0; y < h; ++y) {
      const uint8_t* row = frame->data[p] + y * frame->linesize[p];
      picture.planes[p].insert(picture.planes[p].end(), row, row + w);
    }
  }
  picture.timestamp = frame->best_effort_timestamp;
  return picture;
}

double Psnr(const Picture& a, const Picture& b) {
  double error = 0;
  size_t count = 0;
  for (int p = 0; p < 3; ++p) {
    if (a.planes[p].size() != b.planes[p].size()) return 0;
    for (size_t i = 0; i < a.planes[p].size(); ++i) {
      double d = double(a.planes[p][i]) - b.planes[p][i];
      error += d * d;
    }
    count += a.planes[p].size();
  }
  if (error == 0) return 100;
  return 10 * log10(255.0 * 255.0 * count / error);
}

std::vector<Picture> DecodeWithFFmpeg(const ZeTestStream& stream) {
  std::vector<Picture> pictures;
  ZeCodecContextPtr context = ZeOpenFFmpegDecoder(stream);
  if (!context) return pictures;
  ZeRunFFmpegDecoder(context.get(), stream, [&](AVFrame* frame) {
    pictures.push_back(CopyPicture(frame, static_cast<AVPixelFormat>(frame->format),
                                   frame->width, frame->height));
  });
  return pictures;
}

// Drives the adapter as the decoder does: each packet until consumed, its
// rest handed back; then empty packets until no picture comes.
class Mpg2Run {
public:
  explicit Mpg2Run(const ZeTestStream& stream) : m_context(ZeMakeTestContext(stream)) {
    m_opened = ZeOpenMpg2Codec(m_context.get()) == 0;
  }
  ~Mpg2Run() { ZeCloseMpg2Codec(m_context.get()); }

  bool Opened() const { return m_opened; }
  AVCodecContext* Context() { return m_context.get(); }
  std::vector<Picture>& Pictures() { return m_pictures; }
  int64_t m_frameDuration = 1;

  // Results of each call on this packet.
  std::vector<int> Feed(const std::vector<uint8_t>& bytes, int64_t pts = AV_NOPTS_VALUE,
                        int64_t dts = AV_NOPTS_VALUE) {
    std::vector<int> results;
    ZePacketPtr packet = ZeMakeTestPacket(bytes, pts, dts);
    uint8_t* start = packet->data;
    while (packet->size > 0) {
      int used = DecodeOnce(packet.get());
      results.push_back(used);
      if (used <= 0) break;
      packet->data += used;
      packet->size -= used;
    }
    packet->data = start;
    return results;
  }

  void FeedAll(const ZeTestStream& stream) {
    for (const ZeTestPacketData& p : stream.packets) Feed(p.bytes, p.pts, p.dts);
  }

  // Empty packets until the adapter has nothing more.
  void Drain() {
    ZePacketPtr empty = ZeMakeTestPacket(nullptr, 0);
    for (int i = 0; i < 16 && DecodeOnce(empty.get()) == 0 && m_lastGot; ++i) {
    }
  }

  int DecodeOnce(AVPacket* packet) {
    m_frame->reordered_opaque = m_frameDuration;
    int got = 0;
    int used = ZeDecodeMpg2Codec(m_context.get(), m_frame.get(), &got, packet);
    m_lastGot = got;
    if (got) {
      m_pictures.push_back(CopyPicture(m_frame.get(), m_context->pix_fmt, m_context->width,
                                       m_context->height));
      m_pictures.back().frameNumber = m_context->frame_number;
    }
    return used;
  }

private:
  ZeCodecContextPtr m_context;
  ZeFramePtr m_frame{av_frame_alloc()};
  std::vector<Picture> m_pictures;
  bool m_opened = false;
  int m_lastGot = 0;
};

struct StreamCase {
  const char* fixture;
  AVPixelFormat format;
  int width, height;
};

class Mpg2Streams : public testing::TestWithParam<StreamCase> {};

// Every picture FFmpeg shows, in the same order, at the picture size (not
// the macroblock-rounded one), above 40 dB each.
TEST_P(Mpg2Streams, PicturesMatchFFmpeg) {
  const StreamCase& param = GetParam();
  ZeTestStream stream = ZeReadTestStream(param.fixture, AVMEDIA_TYPE_VIDEO);
  ASSERT_FALSE(stream.packets.empty());
  Mpg2Run run(stream);
  ASSERT_TRUE(run.Opened());
  run.FeedAll(stream);
  run.Drain();
  std::vector<Picture> reference = DecodeWithFFmpeg(stream);
  ASSERT_FALSE(reference.empty());
  ASSERT_EQ(run.Pictures().size(), reference.size());
  for (size_t i = 0; i < reference.size(); ++i) {
    const Picture& ours = run.Pictures()[i];
    EXPECT_EQ(ours.format, param.format);
    EXPECT_EQ(ours.width, param.width);
    EXPECT_EQ(ours.height, param.height);
    EXPECT_EQ(ours.frameNumber, static_cast<int>(i + 1));
    EXPECT_GT(Psnr(ours, reference[i]), 40.0) << "picture " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(
    BuiltinMpg2, Mpg2Streams,
    testing::Values(StreamCase{"codecs/mpeg2_420.m2v", AV_PIX_FMT_YUV420P, 176, 120},
                    StreamCase{"codecs/mpeg2_ps.mpg", AV_PIX_FMT_YUV420P, 176, 120},
                    StreamCase{"codecs/mpeg2_422.m2v", AV_PIX_FMT_YUV422P, 176, 120}),
    [](const testing::TestParamInfo<StreamCase>& info) {
      std::string name = info.param.fixture;
      name = name.substr(name.find('/') + 1);
      return name.substr(0, name.find('.')) + "_" + name.substr(name.find('.') + 1);
    });

class Mpg2Codec : public testing::Test {
protected:
  void SetUp() override {
    m_stream = ZeReadTestStream("codecs/mpeg2_420.m2v", AVMEDIA_TYPE_VIDEO);
    ASSERT_GT(m_stream.packets.size(), 10u);
    m_reference = DecodeWithFFmpeg(m_stream);
  }
  ZeTestStream m_stream;
  std::vector<Picture> m_reference;
};

// The stream has no sequence end code (FFmpeg's raw muxer writes none), so
// libmpeg2 holds its last pictures; the empty packets at the end release
// them.
TEST_F(Mpg2Codec, EndOfStreamReleasesHeldPictures) {
  const std::vector<uint8_t>& last = m_stream.packets.back().bytes;
  const uint8_t endCode[] = {0, 0, 1, 0xB7};
  ASSERT_FALSE(std::equal(endCode, endCode + 4, last.end() - 4));
  Mpg2Run run(m_stream);
  run.FeedAll(m_stream);
  size_t beforeEnd = run.Pictures().size();
  EXPECT_LT(beforeEnd, m_reference.size());
  run.Drain();
  ASSERT_EQ(run.Pictures().size(), m_reference.size());
  EXPECT_GT(Psnr(run.Pictures().back(), m_reference.back()), 40.0);
}

// The whole stream in one packet: each call returns once a picture is
// done, with fewer bytes than it was given, and the rest goes on.
TEST_F(Mpg2Codec, PacketHoldingManyPicturesIsConsumedInSteps) {
  Mpg2Run run(m_stream);
  std::vector<uint8_t> all = ZeJoinPackets(m_stream);
  std::vector<int> results = run.Feed(all);
  ASSERT_GT(results.size(), 2u);
  int total = 0;
  for (size_t i = 0; i < results.size(); ++i) {
    EXPECT_GT(results[i], 0);
    total += results[i];
  }
  EXPECT_EQ(total, static_cast<int>(all.size()));
  EXPECT_LT(results[0], static_cast<int>(all.size()));
  run.Drain();
  EXPECT_EQ(run.Pictures().size(), m_reference.size());
}

// A first packet with the sequence header and one picture: nothing to show
// yet, the whole packet consumed.
TEST_F(Mpg2Codec, FirstPictureIsHeldBack) {
  Mpg2Run run(m_stream);
  const std::vector<uint8_t>& first = m_stream.packets[0].bytes;
  EXPECT_EQ(run.Feed(first), std::vector<int>{static_cast<int>(first.size())});
  EXPECT_TRUE(run.Pictures().empty());
}

// After a flush the first two pictures are dropped; the third comes out as
// frame number 3.
TEST_F(Mpg2Codec, FlushDropsTwoPictures) {
  Mpg2Run run(m_stream);
  for (size_t i = 0; i < 6; ++i) run.Feed(m_stream.packets[i].bytes);
  ASSERT_FALSE(run.Pictures().empty());
  EXPECT_EQ(ZeFlushMpg2Codec(run.Context()), 0);
  run.Pictures().clear();
  run.FeedAll(m_stream);
  run.Drain();
  ASSERT_EQ(run.Pictures().size(), m_reference.size() - 2);
  EXPECT_EQ(run.Pictures()[0].frameNumber, 3);
  EXPECT_GT(Psnr(run.Pictures()[0], m_reference[2]), 40.0);
}

// A flush after the end of the stream: decoding starts over, the first two
// pictures dropped as after every flush, even when the stream is so short
// that the drain at its end meets the dropped ones.
TEST(Mpg2CodecShort, DecodesAgainAfterEndAndFlush) {
  ZeTestStream stream = ZeReadTestStream("codecs/mpeg2_pal.m2v", AVMEDIA_TYPE_VIDEO);
  ASSERT_EQ(stream.packets.size(), 3u);
  Mpg2Run run(stream);
  run.FeedAll(stream);
  run.Drain();
  ASSERT_EQ(run.Pictures().size(), 3u);
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(ZeFlushMpg2Codec(run.Context()), 0);
    run.Pictures().clear();
    run.FeedAll(stream);
    run.Drain();
    ASSERT_EQ(run.Pictures().size(), 1u);
    EXPECT_EQ(run.Pictures()[0].frameNumber, 3);
  }
}

// Timestamps run on from the last decoding timestamp by the frame duration
// the caller puts into reordered_opaque, until a packet brings its own.
TEST_F(Mpg2Codec, TimestampsAdvanceByTheFrameDuration) {
  Mpg2Run run(m_stream);
  run.m_frameDuration = 40;
  run.Feed(m_stream.packets[0].bytes, AV_NOPTS_VALUE, 1000);
  for (size_t i = 1; i < 8; ++i) run.Feed(m_stream.packets[i].bytes);
  ASSERT_GE(run.Pictures().size(), 3u);
  for (size_t i = 0; i < run.Pictures().size(); ++i) {
    EXPECT_EQ(run.Pictures()[i].timestamp, 1000 + 40 * static_cast<int64_t>(i));
  }
  size_t count = run.Pictures().size();
  run.Feed(m_stream.packets[8].bytes, AV_NOPTS_VALUE, 5000);
  run.Feed(m_stream.packets[9].bytes);
  run.Feed(m_stream.packets[10].bytes);
  const std::vector<Picture>& pictures = run.Pictures();
  auto reset = std::find_if(pictures.begin() + count, pictures.end(),
                            [](const Picture& p) { return p.timestamp == 5000; });
  ASSERT_TRUE(reset != pictures.end());
  for (auto it = pictures.begin() + count; it != reset; ++it) {
    EXPECT_EQ(it->timestamp, (it - 1)->timestamp + 40);
  }
  ASSERT_TRUE(reset + 1 != pictures.end());
  EXPECT_EQ((reset + 1)->timestamp, 5040);
}

TEST_F(Mpg2Codec, NoTimestampsGiveNone) {
  Mpg2Run run(m_stream);
  for (const ZeTestPacketData& p : m_stream.packets) run.Feed(p.bytes);
  run.Drain();
  ASSERT_FALSE(run.Pictures().empty());
  for (const Picture& picture : run.Pictures()) EXPECT_EQ(picture.timestamp, AV_NOPTS_VALUE);
}

// A new sequence of another size mid-stream: every picture of both
// sequences comes out, as FFmpeg decodes each on its own (FFmpeg itself
// loses the last picture before the change when given both in one run).
TEST(Mpg2CodecSequences, SizeChangeKeepsEveryPicture) {
  ZeTestStream joined = ZeReadTestStream("codecs/mpeg2_420.m2v", AVMEDIA_TYPE_VIDEO);
  ZeTestStream pal = ZeReadTestStream("codecs/mpeg2_pal.m2v", AVMEDIA_TYPE_VIDEO);
  std::vector<Picture> reference = DecodeWithFFmpeg(joined);
  std::vector<Picture> palReference = DecodeWithFFmpeg(pal);
  reference.insert(reference.end(), palReference.begin(), palReference.end());
  joined.packets.insert(joined.packets.end(), pal.packets.begin(), pal.packets.end());
  Mpg2Run run(joined);
  run.FeedAll(joined);
  run.Drain();
  ASSERT_EQ(run.Pictures().size(), reference.size());
  for (size_t i = 0; i < reference.size(); ++i) {
    EXPECT_EQ(run.Pictures()[i].width, reference[i].width) << i;
    EXPECT_GT(Psnr(run.Pictures()[i], reference[i]), 40.0) << i;
  }
}

// A 720x576 picture is planar 4:2:0 with line sizes 720, 360, 360.
TEST(Mpg2CodecPal, PictureLayout) {
  ZeTestStream stream = ZeReadTestStream("codecs/mpeg2_pal.m2v", AVMEDIA_TYPE_VIDEO);
  Mpg2Run run(stream);
  run.FeedAll(stream);
  run.Drain();
  ASSERT_FALSE(run.Pictures().empty());
  const Picture& picture = run.Pictures()[0];
  EXPECT_EQ(picture.width, 720);
  EXPECT_EQ(picture.height, 576);
  EXPECT_EQ(picture.format, AV_PIX_FMT_YUV420P);
  EXPECT_EQ(picture.linesize[0], 720);
  EXPECT_EQ(picture.linesize[1], 360);
  EXPECT_EQ(picture.linesize[2], 360);
}

// A sequence header and a bare picture start code: at the end libmpeg2
// names a display buffer it never decoded into (its planes are null). No
// picture comes out, and nothing is read from it.
TEST(Mpg2CodecBroken, DisplayBufferNeverDecodedIsNotCopied) {
  const std::vector<uint8_t> bytes = {0x00, 0x00, 0x01, 0xB3, 0x2D, 0x02, 0x40, 0x13,
                                      0xFF, 0xFF, 0xE0, 0x00, 0x00, 0x01, 0x00};
  ZeTestStream none;
  none.parameters.reset(avcodec_parameters_alloc(),
                        [](AVCodecParameters* p) { avcodec_parameters_free(&p); });
  none.parameters->codec_id = AV_CODEC_ID_MPEG2VIDEO;
  Mpg2Run run(none);
  ASSERT_TRUE(run.Opened());
  EXPECT_EQ(run.Feed(bytes), std::vector<int>{static_cast<int>(bytes.size())});
  run.Drain();
  EXPECT_TRUE(run.Pictures().empty());
}

// A 1920x11 sequence with a field picture: libmpeg2 would read far outside
// its pictures decoding it (a sanitizer build shows it), so such pictures
// are not decoded at all.
TEST(Mpg2CodecBroken, SequenceUnderTwoMacroblockRowsIsNotDecoded) {
  const std::vector<uint8_t> bytes = {
      0x00, 0x00, 0x01, 0xB3, 0x78, 0x00, 0x0B, 0x13, 0xFF, 0xFF, 0xE0, 0x00,
      0x00, 0x01, 0x00, 0x01, 0x1F, 0x00, 0x00, 0x01, 0xB5, 0x81, 0x11, 0x0A,
      0x00, 0x00, 0x01, 0x01, 0x22, 0xE8, 0xBC, 0x00, 0x00, 0x01, 0xE8};
  ZeTestStream none;
  none.parameters.reset(avcodec_parameters_alloc(),
                        [](AVCodecParameters* p) { avcodec_parameters_free(&p); });
  none.parameters->codec_id = AV_CODEC_ID_MPEG2VIDEO;
  Mpg2Run run(none);
  EXPECT_EQ(run.Feed(bytes), std::vector<int>{static_cast<int>(bytes.size())});
  run.Drain();
  EXPECT_TRUE(run.Pictures().empty());
}

// Contexts of another codec or without the adapter are refused.
TEST(Mpg2CodecEntryPoints, OtherCodecsAreRefused) {
  ZeCodecContextPtr other = ZeMakeTestContext(AV_CODEC_ID_MPEG1VIDEO);
  EXPECT_EQ(ZeOpenMpg2Codec(other.get()), -1);
  EXPECT_EQ(ZeFlushMpg2Codec(other.get()), -1);
  EXPECT_EQ(ZeCloseMpg2Codec(other.get()), 0);
  ZeCodecContextPtr unopened = ZeMakeTestContext(AV_CODEC_ID_MPEG2VIDEO);
  ZeFramePtr frame(av_frame_alloc());
  int got = 7;
  ZePacketPtr packet = ZeMakeTestPacket(std::vector<uint8_t>(8, 0));
  EXPECT_EQ(ZeDecodeMpg2Codec(unopened.get(), frame.get(), &got, packet.get()), -1);
  EXPECT_EQ(ZeFlushMpg2Codec(unopened.get()), -1);
  EXPECT_EQ(ZeOpenMpg2Codec(unopened.get()), 0);
  EXPECT_EQ(ZeFlushMpg2Codec(unopened.get()), 0);
  EXPECT_EQ(ZeCloseMpg2Codec(unopened.get()), 0);
  EXPECT_EQ(unopened->opaque, nullptr);
}

}  // namespace
