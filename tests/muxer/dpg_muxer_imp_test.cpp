/*
 * Drives CZeDPGMuxerImp through header, packets and trailer, and judges it by return values, log
 * lines and the files on disk. Encoders are mostly just described, so hand-made bytes stand for
 * their output. While it runs, the muxer keeps video and audio in two section files beside the
 * output, and the trailer assembles them. Many tests hold the muxer in an inner scope, because its
 * destructor does part of the cleanup and the file checks must come after it. The finished file is
 * read back with ZeTestDpgFile.
 */
#include <gtest/gtest.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include <duvizeziru/core/text.h>
#include <duvizeziru/profiles/muxer_context.h>

#include "muxer/dpg_muxer_imp.h"
#include "muxer/dpg_test_reader.h"
#include "support/log_capture.h"
#include "support/long_path.h"
#include "support/test_paths.h"

namespace {

// stat follows links, so this tells whether a link's target exists; isLink looks at the link
// itself.
bool exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

// The suite and test names keep tests off each other's files. Calls within one test return the
// same path, so the cases of a loop share it and each must leave it clear for the next.
std::string testPath(const char* name) {
  const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
  return ZeTestOutputPath(std::string(info->test_suite_name()) + "_" + info->name() + name);
}

struct StreamSpec {
  AVMediaType type;
  AVCodecID codec;
};

// An implementation with streams whose encoders are described, not opened:
// the header check and the assembly read only their settings.
std::unique_ptr<CZeDPGMuxerImp> makeImp(const std::string& path, const std::vector<StreamSpec>& specs,
                                        AVRational timeBase = {1, 24}, int sampleRate = 32000) {
  CZeMuxerContext profile(ZE_MUXER_DPG, 1, 1);
  auto imp = std::make_unique<CZeDPGMuxerImp>(ZeUtf8ToUtf16(path).c_str(), &profile);
  for (const StreamSpec& spec : specs) {
    // The current count is the next free index, so streams are appended in the order of specs.
    ZeMuxStream* stream = imp->createStream(imp->streamCount());
    // An ASSERT cannot be used here: it returns without a value, and this function returns the
    // muxer.
    EXPECT_NE(stream, nullptr);
    if (!stream) continue;
    AVCodecContext* encoder = stream->encoder.get();
    encoder->codec_type = spec.type;
    encoder->codec_id = spec.codec;
    if (spec.type == AVMEDIA_TYPE_VIDEO) encoder->time_base = timeBase;
    if (spec.type == AVMEDIA_TYPE_AUDIO) encoder->sample_rate = sampleRate;
  }
  return imp;
}

// The packet only borrows the vector's memory, which lasts until this call returns; its buf stays
// null, so freeing the packet does not free the bytes. An empty vector becomes a null pointer with
// size 0. Types other than video and audio go to the subtitle method.
int writePacket(CZeDPGMuxerImp& imp, AVMediaType type, std::vector<uint8_t> bytes) {
  ZePacketPtr packet(av_packet_alloc());
  packet->data = bytes.empty() ? nullptr : bytes.data();
  packet->size = static_cast<int>(bytes.size());
  if (type == AVMEDIA_TYPE_VIDEO) return imp.writeVideoPacket(packet.get());
  if (type == AVMEDIA_TYPE_AUDIO) return imp.writeAudioPacket(packet.get());
  return imp.writeSubpPacket(packet.get());
}

const StreamSpec kMpeg1 = {AVMEDIA_TYPE_VIDEO, AV_CODEC_ID_MPEG1VIDEO};
const StreamSpec kMp2 = {AVMEDIA_TYPE_AUDIO, AV_CODEC_ID_MP2};

// A null message means the log must stay empty, and level is then not looked at.
struct HeaderCase {
  const char* name;
  std::vector<StreamSpec> streams;
  int result;
  const char* message;
  int level;
};

TEST(DpgMuxerImp, HeaderCheckAcceptsOnlyMpeg1AndMp2OrVorbis) {
  const HeaderCase cases[] = {
      {"none", {}, -1, "No stream exist.", ZE_LOG_ERROR},
      {"subtitle only", {{AVMEDIA_TYPE_SUBTITLE, AV_CODEC_ID_DVD_SUBTITLE}}, -1, "No stream exist.", ZE_LOG_ERROR},
      {"video only", {kMpeg1}, 0, "No audio stream in DPG File.", ZE_LOG_INFO},
      {"audio only", {kMp2}, 0, "No video stream in DPG File.", ZE_LOG_INFO},
      {"vorbis", {kMpeg1, {AVMEDIA_TYPE_AUDIO, AV_CODEC_ID_VORBIS}}, 0, nullptr, 0},
      {"aac", {kMpeg1, {AVMEDIA_TYPE_AUDIO, AV_CODEC_ID_AAC}}, -1,
       "DPG Format can only support MP2 or VORBIS audio.", ZE_LOG_ERROR},
      {"h264", {{AVMEDIA_TYPE_VIDEO, AV_CODEC_ID_H264}, kMp2}, -1, "DPG Format can only support MPEG1 video.",
       ZE_LOG_ERROR},
      // The last stream of a kind is the one that counts.
      {"last audio wins", {kMpeg1, {AVMEDIA_TYPE_AUDIO, AV_CODEC_ID_AAC}, kMp2}, 0, nullptr, 0},
  };
  for (const HeaderCase& c : cases) {
    std::string path = testPath(".dpg");
    ZeLogCapture log;
    {
      // The muxer is destroyed before the checks below, while the log outlives it and is still
      // there to be counted. In the cases with result 0 no trailer follows, so an accepted header
      // alone must not leave files either.
      auto imp = makeImp(path, c.streams);
      EXPECT_EQ(imp->writeHeader(), c.result) << c.name;
    }
    if (c.message)
      EXPECT_EQ(log.Count(c.message, c.level), 1) << c.name;
    else
      EXPECT_TRUE(log.Empty()) << c.name;
    // A refused file is not left behind, nor is a file that was never assembled.
    EXPECT_FALSE(exists(path)) << c.name;
    EXPECT_FALSE(exists(path + ".dpgv")) << c.name;
    EXPECT_FALSE(exists(path + ".dpga")) << c.name;
  }
}

TEST(DpgMuxerImp, RefusedHeaderWritesNoDpgFile) {
  std::string path = testPath(".dpg");
  ZeLogCapture log;
  {
    auto imp = makeImp(path, {{AVMEDIA_TYPE_VIDEO, AV_CODEC_ID_H264}, kMp2});
    ASSERT_EQ(imp->writeHeader(), -1);
    // A refused codec does not close the section files: the packet is still taken, and .dpgv stays
    // on disk until the muxer is destroyed. Only the trailer reports the failure again.
    EXPECT_EQ(writePacket(*imp, AVMEDIA_TYPE_VIDEO, {0, 0, 1, 0xB3, 1, 2, 3, 4, 5}), 0);
    EXPECT_EQ(imp->writeTrailer(), -1);
    EXPECT_TRUE(exists(path + ".dpgv"));
  }
  EXPECT_FALSE(exists(path));
  EXPECT_FALSE(exists(path + ".dpgv"));
  EXPECT_FALSE(exists(path + ".dpga"));
}

// The sizes follow from the packets. The first video packet has 12 + 8 + 8 + 100 = 128 bytes, the
// second 8 + 80 = 88, and the audio 576. Audio therefore fills 48 to 624, which is already a
// multiple of four, and video starts at 624 with no padding.
TEST(DpgMuxerImp, WritesHeaderAudioVideoAndTableAndRemovesTemporaryFiles) {
  std::string path = testPath(".dpg");
  ZeTestMpegBytes mpeg;
  mpeg.sequenceHeader().gop().picture(1, 100);
  // This packet holds a picture but no sequence header, so it raises the frame count to 2 and adds
  // no entry to the table.
  ZeTestMpegBytes second;
  second.picture(3, 80);
  ZeLogCapture log;
  {
    auto imp = makeImp(path, {kMpeg1, kMp2}, {1001, 30000}, 32000);
    EXPECT_EQ(imp->getMuxerID(), ZE_MUXER_DPG);
    ASSERT_EQ(imp->writeHeader(), 0);
    EXPECT_TRUE(exists(path));
    EXPECT_TRUE(exists(path + ".dpgv"));
    EXPECT_TRUE(exists(path + ".dpga"));
    EXPECT_EQ(writePacket(*imp, AVMEDIA_TYPE_VIDEO, mpeg.bytes), 0);
    // An empty packet succeeds and adds nothing; the comparison of the whole video section below
    // would show any stray byte.
    EXPECT_EQ(writePacket(*imp, AVMEDIA_TYPE_VIDEO, {}), 0);
    EXPECT_EQ(writePacket(*imp, AVMEDIA_TYPE_AUDIO, std::vector<uint8_t>(576, 0x44)), 0);
    // Subtitle data is accepted and dropped with one log line, so a caller that sends it does not
    // see an error.
    EXPECT_EQ(writePacket(*imp, AVMEDIA_TYPE_SUBTITLE, {9, 9, 9, 9}), 0);
    EXPECT_EQ(writePacket(*imp, AVMEDIA_TYPE_VIDEO, second.bytes), 0);
    ASSERT_EQ(imp->writeTrailer(), 0);
    // A successful trailer ends the muxer's work: later packets and a second trailer fail and must
    // not disturb the finished file.
    EXPECT_EQ(writePacket(*imp, AVMEDIA_TYPE_VIDEO, mpeg.bytes), -1);
    EXPECT_EQ(imp->writeTrailer(), -1);
  }
  EXPECT_EQ(log.Count("No Subp Impletion.", ZE_LOG_INFO), 1);
  EXPECT_FALSE(exists(path + ".dpgv"));
  EXPECT_FALSE(exists(path + ".dpga"));

  ZeTestDpgFile file;
  ASSERT_TRUE(file.load(path));
  EXPECT_EQ(file.magic(), "DPG2");
  EXPECT_EQ(file.frameCount(), 2u);
  EXPECT_EQ(file.frameRate(), 7672u);
  EXPECT_EQ(file.sampleRate(), 32000u);
  EXPECT_EQ(file.audioCodec(), 0u);
  EXPECT_EQ(file.audio(), std::vector<uint8_t>(576, 0x44));
  std::vector<uint8_t> video = mpeg.bytes;
  video.insert(video.end(), second.bytes.begin(), second.bytes.end());
  EXPECT_EQ(file.video(), video);
  EXPECT_EQ(file.videoOffset(), 48u + 576u);
  // The one sequence header comes before picture 0. Its offset counts from the start of the file,
  // not of the video section, hence 624 and not 0.
  EXPECT_EQ(file.table(), (std::vector<std::pair<uint32_t, uint32_t>>{{0u, 624u}}));
}

TEST(DpgMuxerImp, PathWithoutRoomForTheSuffixIsRefused) {
  // The section files beside the output add ".dpgv": the longest output
  // leaves room for it inside the system's path limit; one byte more does not.
  std::string fits = ZeLongTestPath("dpg_fits", PATH_MAX - 1 - 5, ".dpg");
  // With a PATH_MAX of 4096, which counts the terminating null, the lengths are 4090 and 4091.
  // Adding five gives 4095, which just fits, and 4096, which does not.
  std::string tooLong = ZeLongTestPath("dpg_too_long", PATH_MAX - 5, ".dpg");
  {
    auto imp = makeImp(fits, {kMpeg1});
    EXPECT_EQ(imp->writeHeader(), 0);
    // A trailer without a single packet still succeeds and leaves an output file.
    EXPECT_EQ(imp->writeTrailer(), 0);
  }
  EXPECT_TRUE(exists(fits));
  ZeLogCapture log;
  {
    auto imp = makeImp(tooLong, {kMpeg1});
    EXPECT_EQ(imp->writeHeader(), -1);
    // Here the header fails before a section file is open, so the packet is refused, unlike after
    // a refused codec.
    EXPECT_EQ(writePacket(*imp, AVMEDIA_TYPE_VIDEO, {1, 2, 3}), -1);
  }
  // A log line holds at most 4095 bytes, so the path in it is cut.
  std::string refused = ("Out file path is too long: " + tooLong).substr(0, 4095);
  // The prefix has 27 characters, so with a 4091-byte path the line would be 4118 long and loses
  // its last 23.
  EXPECT_EQ(log.Count(refused, ZE_LOG_ERROR), 1);
  EXPECT_EQ(log.Count("Out DPG File not create.", ZE_LOG_ERROR), 1);
  EXPECT_FALSE(exists(tooLong));
  EXPECT_FALSE(exists(tooLong + ".dpgv"));
}

TEST(DpgMuxerImp, UnwritableFolderFailsTheHeaderAndLeavesNothing) {
  ZeLogCapture log;
  // The parent folder does not exist, so no file can be created there, and the packet sent
  // afterwards must fail cleanly.
  auto imp = makeImp("/nonexistent-folder/movie.dpg", {kMpeg1, kMp2});
  EXPECT_EQ(imp->writeHeader(), -1);
  EXPECT_EQ(log.Count("Out DPG File not create.", ZE_LOG_ERROR), 1);
  EXPECT_EQ(writePacket(*imp, AVMEDIA_TYPE_AUDIO, {1, 2, 3}), -1);
}

// A file that cannot be opened gives a marker text instead of an empty string, so a deleted file
// is told apart from an emptied one.
std::string readAll(const std::string& path) {
  std::string text;
  FILE* f = fopen(path.c_str(), "rb");
  if (!f) return "<missing>";
  char buffer[256];
  size_t n;
  while ((n = fread(buffer, 1, sizeof(buffer), f)) > 0) text.append(buffer, n);
  fclose(f);
  return text;
}

// lstat does not follow the link, so this also notices a link that was replaced by a regular file.
bool isLink(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// A section file's name already taken by someone else's file or link fails
// the muxer; what holds the name, and what a link points to, stay as they were.
TEST(DpgMuxerImp, SectionNameAlreadyTakenFailsAndIsLeftAlone) {
  struct Case {
    const char* name;
    const char* suffix;
    bool link;
  };
  const Case cases[] = {
      {"file at .dpgv", ".dpgv", false},
      {"file at .dpga", ".dpga", false},
      {"link at .dpgv", ".dpgv", true},
      {"link at .dpga", ".dpga", true},
  };
  for (const Case& c : cases) {
    std::string path = testPath(".dpg");
    std::string taken = path + c.suffix;
    std::string victim = testPath(".victim");
    // In the link cases the text goes into the victim, and the taken name only points to it;
    // otherwise the taken name is the file itself.
    FILE* f = fopen((c.link ? victim : taken).c_str(), "wb");
    ASSERT_NE(f, nullptr);
    fputs("keep me", f);
    fclose(f);
    if (c.link) {
      ASSERT_EQ(symlink(victim.c_str(), taken.c_str()), 0) << c.name;
    }
    ZeLogCapture log;
    {
      auto imp = makeImp(path, {kMpeg1, kMp2});
      EXPECT_EQ(imp->writeHeader(), -1) << c.name;
      EXPECT_EQ(imp->writeTrailer(), -1) << c.name;
    }
    // "File exists" is the system's text for EEXIST. Opening with O_CREAT and O_EXCL gives that
    // error even when the name is a link, and does not follow it.
    EXPECT_EQ(log.Count("Cannot create DPG temporary file " + taken + ": File exists.", ZE_LOG_ERROR), 1)
        << c.name;
    EXPECT_EQ(readAll(c.link ? victim : taken), "keep me") << c.name;
    EXPECT_EQ(isLink(taken), c.link) << c.name;
    EXPECT_FALSE(exists(path)) << c.name;
    std::string other = path + (std::string(c.suffix) == ".dpgv" ? ".dpga" : ".dpgv");
    EXPECT_FALSE(exists(other)) << c.name << ": the section file this muxer made is removed";
    // The next case uses the same names: a file left at .dpgv would make the later symlink call
    // fail. Without a link there is no victim, and the second unlink simply fails.
    unlink(taken.c_str());
    unlink(victim.c_str());
  }
}

TEST(DpgMuxerImp, StreamTableHoldsEightAndFillsFromTheFront) {
  std::string path = testPath(".dpg");
  CZeMuxerContext profile(ZE_MUXER_DPG, 1, 1);
  CZeDPGMuxerImp imp(ZeUtf8ToUtf16(path).c_str(), &profile);
  // Index 1 is refused while slot 0 is free, and the refusal uses up no slot: the loop still
  // starts at 0.
  EXPECT_EQ(imp.createStream(1), nullptr);
  for (int i = 0; i < CZeMuxerImp::kMaxStreams; ++i) {
    ZeMuxStream* stream = imp.createStream(i);
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->index, i);
    EXPECT_EQ(stream->timeBase.num, 1);
    EXPECT_EQ(stream->timeBase.den, 90000);
    EXPECT_NE(stream->encoder, nullptr);
  }
  EXPECT_EQ(imp.createStream(CZeMuxerImp::kMaxStreams), nullptr);
  EXPECT_EQ(imp.streamCount(), CZeMuxerImp::kMaxStreams);
}

// FFmpeg lists 15, 12, 10 and 5 frames per second for MPEG-1 only as
// unofficial rates; the standard's rates keep the default compliance.
TEST(DpgMuxerImp, Mpeg1EncoderOpensAtTheRatesHandheldsUse) {
  const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MPEG1VIDEO);
  ASSERT_NE(codec, nullptr);
  const struct {
    int fps;
    bool unofficial;
  } cases[] = {{15, true}, {12, true}, {10, true}, {5, true}, {24, false}, {25, false}};
  std::string path = testPath(".dpg");
  CZeMuxerContext profile(ZE_MUXER_DPG, 1, 1);
  CZeDPGMuxerImp imp(ZeUtf8ToUtf16(path).c_str(), &profile);
  for (const auto& c : cases) {
    // The unprepared run shows that FFmpeg itself refuses the unofficial rates, so the prepared
    // run proves that prepareEncoder makes the difference.
    for (bool prepared : {false, true}) {
      ZeCodecContextPtr encoder(avcodec_alloc_context3(codec));
      encoder->width = 256;
      encoder->height = 192;
      encoder->pix_fmt = AV_PIX_FMT_YUV420P;
      encoder->time_base = AVRational{1, c.fps};
      encoder->framerate = AVRational{c.fps, 1};
      AVDictionary* options = nullptr;
      if (prepared) imp.prepareEncoder(encoder.get(), &options);
      // Compliance may be lowered only where it is needed: at 15 fps it changes once prepared, at
      // 24 fps it does not change at all.
      EXPECT_EQ(encoder->strict_std_compliance == FF_COMPLIANCE_UNOFFICIAL, prepared && c.unofficial) << c.fps;
      bool opens = avcodec_open2(encoder.get(), codec, &options) >= 0;
      // avcodec_open2 leaves the options it did not use in the dictionary, and the caller has to
      // free them.
      av_dict_free(&options);
      EXPECT_EQ(opens, prepared || !c.unofficial) << c.fps << " fps, prepared " << prepared;
    }
  }
}

}  // namespace
