/*
 * Drives CZeMuxerContext through its public calls: a container id with profile texts, a norm, and
 * lists of video, audio and subtitle encode contexts. The tests follow the order a caller needs:
 * add contexts, choose one per kind by index, then read values derived from the choice, such as
 * frame timing and total bitrate. Adding alone chooses nothing, so the derived values stay at
 * their defaults until an index is set. The last tests cover assignment, copy construction and
 * clone, where each profile must end up with encode contexts of its own that refer back to it.
 */
#include <gtest/gtest.h>

#include <memory>

#include <duvizeziru/profiles/muxer_context.h>

#include "profiles/profile_entries.h"
#include "support/log_capture.h"

namespace {

// Returns the same pointer so the call can be nested inside an add call. Index 0 picks the entry
// just added only if the context had no bitrates before. The element lives in this stack frame, so
// the tests rely on the context keeping its value rather than its address.
CZeEncodecContext* WithBitrate(CZeEncodecContext* context, int bitrate) {
  ZeElement e = ZeMakeElement(bitrate, u"rate");
  context->addSupportBitrate(&e);
  context->setDefaultBitrate(0);
  return context;
}

// The rational is the duration of one frame, not frames per second: 1 over 25 means 0.04 seconds.
// As in WithBitrate, pass a context that has no entries yet.
CZeEncodecContext* WithFramerate(CZeEncodecContext* context, int num, int den) {
  ZeRational r = ZeMakeRational(num, den, u"rate");
  context->addSupportFramerate(&r);
  context->setDefaultFramerate(0);
  return context;
}

}  // namespace

TEST(MuxerContext, FreshProfile) {
  CZeMuxerContext muxer(ZE_MUXER_MKV, 11, 22);
  EXPECT_EQ(muxer.getMuxerID(), ZE_MUXER_MKV);
  EXPECT_EQ(muxer.getProfileID(), 11u);
  EXPECT_EQ(muxer.getFormatID(), 22u);
  EXPECT_EQ(muxer.getMuxerLongName(), nullptr);
  EXPECT_EQ(muxer.getMuxerDesc(), nullptr);
  // All bits set marks a language id that was never given, just as -1 below marks a kind with no
  // chosen context.
  EXPECT_EQ(muxer.getMuxerLongNameLangID(), 0xFFFFFFFFu);
  EXPECT_EQ(muxer.getMuxerDescLangID(), 0xFFFFFFFFu);
  EXPECT_EQ(muxer.getSupportVideoCodecCount(), 0);
  EXPECT_EQ(muxer.getSupportAudioCodecCount(), 0);
  EXPECT_EQ(muxer.getSupportSubpCodecCount(), 0);
  EXPECT_EQ(muxer.getUsedVideoCodecIndex(), -1);
  EXPECT_EQ(muxer.getUsedAudioCodecIndex(), -1);
  EXPECT_EQ(muxer.getUsedSubpCodecIndex(), -1);
  EXPECT_EQ(muxer.getUsedVideoCodec(), nullptr);
  EXPECT_EQ(muxer.getOutFileBitrate(), 0);
  EXPECT_EQ(muxer.getUsedPixAspect(), ZE_PIX_ASPECT_DEFAULT);
  EXPECT_EQ(muxer.getUsedNorm(), ZE_NORM_DEFAULT);
  EXPECT_EQ(muxer.getFramerateNum(), 1);
  EXPECT_EQ(muxer.getFramerateDen(), 1);
  // With no video chosen the rate is 0.0 although the parts read 1 and 1, so getFramerate is not
  // simply num divided by den in this state.
  EXPECT_EQ(muxer.getFramerate(), 0.0);
}

TEST(MuxerContext, ContainerTable) {
  struct Case {
    int32_t muxer;
    const char* extension;
    const char* name;
  };
  // The rows sample two runs of ids, 0 to 24 and 4096 to 4109, including both ends of each. Texts
  // are compared exactly, so the trailing space in the .wav name counts.
  const Case cases[] = {
      {0, ".asf", "Advanced Systems Format"},
      {2, ".dv", "DVD Video"},
      {11, ".mpg", "VCD MPEG2"},
      {12, ".mpg", "MPG File Format"},
      {13, ".mpg", "DVD MPEG2"},
      {15, ".mpg", "SVCD MPEG2"},
      {21, ".3gp", "Third Generation Partnership Project"},
      {22, ".3g2", "Third Generation Partnership Project"},
      {23, ".dpg", "nDs-mPeG File Format"},
      {24, ".mpg", "DVD MPEG2 Scale"},
      {4096, ".ac3", "Dolby Digital Audio"},
      {4104, ".wav", "Waveform Audio File Format "},
      {4109, ".ra", "Real Audio Format"},
  };
  for (const Case& c : cases) {
    CZeMuxerContext muxer(ZeMuxerID(c.muxer), 0, 0);
    EXPECT_EQ(ZeText(muxer.getMuxerExtension()), c.extension) << c.muxer;
    EXPECT_EQ(ZeText(muxer.getMuxerName()), c.name) << c.muxer;
  }
  // These ids sit directly beside the two runs, so a lookup that is off by one at either end would
  // return a text here instead of null.
  for (int32_t outside : {-1, 25, 4095, 4110}) {
    CZeMuxerContext muxer(ZeMuxerID(outside), 0, 0);
    EXPECT_EQ(muxer.getMuxerExtension(), nullptr) << outside;
    EXPECT_EQ(muxer.getMuxerName(), nullptr) << outside;
  }
}

TEST(MuxerContext, AddingIsLimitedToEightPerKind) {
  CZeMuxerContext muxer(ZE_MUXER_MP4, 0, 0);
  ZeLogCapture log;
  for (int i = 0; i < 8; ++i) muxer.addVideoEncodeContext(new CZeEncodecContext(ZE_CODEC_H264, nullptr));
  EXPECT_TRUE(log.Empty());
  // The first eight contexts pass to the muxer and are not deleted here. A refused one does not
  // pass over, so this pointer needs an owner in the test or it would leak.
  std::unique_ptr<CZeEncodecContext> ninth(new CZeEncodecContext(ZE_CODEC_H264, nullptr));
  muxer.addVideoEncodeContext(ninth.get());  // refused: stays ours
  muxer.addVideoEncodeContext(nullptr);
  // A full list and a null pointer log the same message, so the ninth context and the null add up
  // to two.
  EXPECT_EQ(log.Count("Too many video codec in container or Error parameter.", ZE_LOG_ERROR), 2);
  EXPECT_EQ(muxer.getSupportVideoCodecCount(), 8);
  EXPECT_EQ(muxer.getUsedVideoCodecIndex(), -1);
  muxer.addAudioEncodeContext(nullptr);
  muxer.addSubpEncodecContext(nullptr);
  EXPECT_EQ(log.Count("Too many audio codec in container or Error parameter.", ZE_LOG_ERROR), 1);
  EXPECT_EQ(log.Count("Too many subtitle codec in container or Error parameter.", ZE_LOG_ERROR), 1);
}

TEST(MuxerContext, ChoosingContexts) {
  CZeMuxerContext muxer(ZE_MUXER_MP4, 0, 0);
  // With an empty list there is nothing to fall back on, so asking for index 3 leaves the choice
  // at -1.
  muxer.setDefaultAudioEncodec(3);
  EXPECT_EQ(muxer.getUsedAudioCodecIndex(), -1);
  auto* first = new CZeEncodecContext(ZE_CODEC_AAC, nullptr);
  auto* second = new CZeEncodecContext(ZE_CODEC_MP3, nullptr);
  muxer.addAudioEncodeContext(first);
  muxer.addAudioEncodeContext(second);
  muxer.setDefaultAudioEncodec(1);
  EXPECT_EQ(muxer.getUsedAudioCodec(), second);
  EXPECT_EQ(muxer.getAudioCodec(0), first);
  EXPECT_EQ(muxer.getAudioCodec(2), nullptr);
  EXPECT_EQ(muxer.getAudioCodec(-1), nullptr);
  {
    // The inner scope ends this capture before the later one starts, so each counts only its own
    // messages.
    ZeLogCapture log;
    muxer.setUsedAudioCodec(5);
    // The range in the message is the number of contexts, so valid indexes run from 0 to 1 here. A
    // rejected index keeps the earlier choice instead of clearing it.
    EXPECT_EQ(log.Count("Error video codec index: 5, range: 2", ZE_LOG_INFO), 1);
    EXPECT_EQ(muxer.getUsedAudioCodecIndex(), 1);
  }
  muxer.setUsedAudioCodec(0);
  EXPECT_EQ(muxer.getUsedAudioCodec(), first);
  muxer.addSubpEncodecContext(new CZeEncodecContext(ZE_CODEC_DVDSUB, nullptr));
  // Once the list has an entry, a default of -1 ends up as index 0. Compare the empty audio list
  // above, which stayed at -1.
  muxer.setDefaultSubpEncodec(-1);
  EXPECT_EQ(muxer.getUsedSubpCodecIndex(), 0);
  ZeLogCapture log;
  // Even index 0 is out of range while no video context has been added.
  muxer.setUsedVideoCodec(0);
  EXPECT_EQ(log.Count("Error video codec index: 0, range: 0", ZE_LOG_INFO), 1);
}

TEST(MuxerContext, TextsAndOptions) {
  CZeMuxerContext muxer(ZE_MUXER_DVD, 0, 0);
  muxer.setLongName(u"DVD PAL");
  muxer.setDesci(u"For DVD players");
  muxer.setLongNameLangID(1033);
  muxer.setDesciLangID(1036);
  muxer.setUsedPixAspect(ZE_PIX_ASPECT_16_9);
  muxer.setUsedNorm(ZE_NORM_PAL);
  EXPECT_EQ(ZeText(muxer.getMuxerLongName()), "DVD PAL");
  EXPECT_EQ(ZeText(muxer.getMuxerDesc()), "For DVD players");
  EXPECT_EQ(muxer.getMuxerLongNameLangID(), 1033u);
  EXPECT_EQ(muxer.getMuxerDescLangID(), 1036u);
  EXPECT_EQ(muxer.getUsedPixAspect(), ZE_PIX_ASPECT_16_9);
  EXPECT_EQ(muxer.getUsedNorm(), ZE_NORM_PAL);
  // Null removes a text: the getter then returns null again, as on a fresh profile, not an empty
  // string.
  muxer.setLongName(nullptr);
  muxer.setDesci(nullptr);
  EXPECT_EQ(muxer.getMuxerLongName(), nullptr);
  EXPECT_EQ(muxer.getMuxerDesc(), nullptr);
}

TEST(MuxerContext, DvdScaleTimingComesFromTheNorm) {
  CZeMuxerContext muxer(ZE_MUXER_DVD_SCALE, 0, 0);
  EXPECT_EQ(muxer.getFramerateNum(), 1001);
  EXPECT_EQ(muxer.getFramerateDen(), 30000);
  // The expected values are single-precision quotients widened to double: 1001/30000 in double
  // would be 0.0333666666..., and EXPECT_EQ would reject it. No video context exists yet, so the
  // timing comes from the default norm alone.
  EXPECT_EQ(muxer.getFramerate(), 0.03336666524410248);
  // The chosen video says 1/50, yet PAL gives 1/25 below, which shows that this container ignores
  // the video's own rate.
  muxer.addVideoEncodeContext(WithFramerate(new CZeEncodecContext(ZE_CODEC_MPEG2VIDEO, nullptr), 1, 50));
  muxer.setDefaultVideoEncodec(0);
  muxer.setUsedNorm(ZE_NORM_PAL);
  EXPECT_EQ(muxer.getFramerateNum(), 1);
  EXPECT_EQ(muxer.getFramerateDen(), 25);
  EXPECT_EQ(muxer.getFramerate(), 0.03999999910593033);
}

TEST(MuxerContext, OtherContainersTakeTheChosenVideoTiming) {
  CZeMuxerContext muxer(ZE_MUXER_MKV, 0, 0);
  // PAL and the first video both stand for 1/25, so a result of 1001/24000 can only come from the
  // second, chosen context.
  muxer.setUsedNorm(ZE_NORM_PAL);
  muxer.addVideoEncodeContext(WithFramerate(new CZeEncodecContext(ZE_CODEC_H264, nullptr), 1, 25));
  muxer.addVideoEncodeContext(WithFramerate(new CZeEncodecContext(ZE_CODEC_H264, nullptr), 1001, 24000));
  muxer.setDefaultVideoEncodec(1);
  EXPECT_EQ(muxer.getFramerateNum(), 1001);
  EXPECT_EQ(muxer.getFramerateDen(), 24000);
  EXPECT_DOUBLE_EQ(muxer.getFramerate(), 1001.0 / 24000.0);
}

TEST(MuxerContext, OutFileBitrateSumsTheChosenContexts) {
  CZeMuxerContext muxer(ZE_MUXER_MP4, 0, 0);
  muxer.addVideoEncodeContext(WithBitrate(new CZeEncodecContext(ZE_CODEC_H264, nullptr), 2000000));
  muxer.addAudioEncodeContext(WithBitrate(new CZeEncodecContext(ZE_CODEC_AAC, nullptr), 128000));
  // This subtitle context is never chosen, so its 5 stays out of the sum: 2000000 + 128000 =
  // 2128000.
  muxer.addSubpEncodecContext(WithBitrate(new CZeEncodecContext(ZE_CODEC_DVDSUB, nullptr), 5));
  EXPECT_EQ(muxer.getOutFileBitrate(), 0) << "nothing chosen yet";
  muxer.setDefaultVideoEncodec(0);
  muxer.setDefaultAudioEncodec(0);
  EXPECT_EQ(muxer.getOutFileBitrate(), 2128000);
  muxer.addVideoEncodeContext(new CZeEncodecContext(ZE_CODEC_MPEG4, nullptr));
  muxer.setUsedVideoCodec(1);  // chosen context without a chosen bitrate
  // A chosen context without a chosen bitrate adds 0, leaving only the audio's 128000.
  EXPECT_EQ(muxer.getOutFileBitrate(), 128000);

  CZeMuxerContext wide(ZE_MUXER_MKV, 0, 0);
  wide.addVideoEncodeContext(WithBitrate(new CZeEncodecContext(ZE_CODEC_H264, nullptr), INT32_MAX));
  wide.addAudioEncodeContext(WithBitrate(new CZeEncodecContext(ZE_CODEC_AAC, nullptr), INT32_MAX));
  wide.setDefaultVideoEncodec(0);
  wide.setDefaultAudioEncodec(0);
  // The sum is 4294967294, which does not fit in a signed 32-bit integer, so the values must be
  // widened before they are added.
  EXPECT_EQ(wide.getOutFileBitrate(), 2 * int64_t(INT32_MAX));
}

TEST(MuxerContext, AssignmentKeepsSlotObjects) {
  CZeMuxerContext source(ZE_MUXER_MP4, 5, 6);
  source.setLongName(u"Phone");
  source.setLongNameLangID(7);
  source.addAudioEncodeContext(WithBitrate(new CZeEncodecContext(ZE_CODEC_AAC, nullptr), 96000));
  source.setDefaultAudioEncodec(0);
  source.addVideoEncodeContext(new CZeEncodecContext(ZE_CODEC_H264, nullptr));
  source.addVideoEncodeContext(new CZeEncodecContext(ZE_CODEC_MPEG4, nullptr));
  source.setDefaultVideoEncodec(1);
  source.setUsedNorm(ZE_NORM_NTSC);

  CZeMuxerContext target(ZE_MUXER_AVI, 0, 0);
  // The raw pointer is read again after the assignment. That is valid only because assignment
  // writes into the object already in the slot instead of replacing it.
  CZeEncodecContext* kept = new CZeEncodecContext(ZE_CODEC_MP3, &target);
  target.addAudioEncodeContext(kept);
  target.addAudioEncodeContext(new CZeEncodecContext(ZE_CODEC_MP2, nullptr));
  target.addAudioEncodeContext(new CZeEncodecContext(ZE_CODEC_AC3, nullptr));
  target.addSubpEncodecContext(new CZeEncodecContext(ZE_CODEC_DVDSUB, nullptr));
  target.setDefaultSubpEncodec(0);
  // The source has no description, so assignment has to clear this text and not merely copy the
  // texts that are set.
  target.setDesci(u"old");

  target = source;
  CZeMuxerContext& same = target;
  // Self-assignment must leave everything in place. An operator that emptied the target before
  // reading the source would fail the checks below.
  target = same;
  EXPECT_EQ(target.getMuxerID(), ZE_MUXER_MP4);
  EXPECT_EQ(target.getProfileID(), 5u);
  EXPECT_EQ(target.getFormatID(), 6u);
  EXPECT_EQ(ZeText(target.getMuxerLongName()), "Phone");
  EXPECT_EQ(target.getMuxerDesc(), nullptr);
  EXPECT_EQ(target.getMuxerLongNameLangID(), 7u);
  EXPECT_EQ(target.getSupportAudioCodecCount(), 1);
  EXPECT_EQ(target.getAudioCodec(0), kept) << "the slot's object is reused";
  EXPECT_EQ(kept->getCodecID(), ZE_CODEC_AAC);
  EXPECT_EQ(kept->getUsedBitrate(), 96000);
  // The target had three audio contexts and the source one, so the surplus slots must be emptied.
  EXPECT_EQ(target.getAudioCodec(1), nullptr);
  EXPECT_EQ(target.getSupportVideoCodecCount(), 2);
  // The target had no video contexts, so new ones are made for it. Sharing the source's pointer
  // would give one object two owners.
  EXPECT_NE(target.getVideoCodec(1), source.getVideoCodec(1));
  EXPECT_EQ(target.getUsedVideoCodec()->getCodecID(), ZE_CODEC_MPEG4);
  EXPECT_EQ(target.getSupportSubpCodecCount(), 0);
  EXPECT_EQ(target.getUsedSubpCodecIndex(), -1);
  EXPECT_EQ(target.getUsedNorm(), ZE_NORM_NTSC);
}

TEST(MuxerContext, CopiesReferToTheProfileThatHoldsThem) {
  CZeMuxerContext original(ZE_MUXER_DVD_SCALE, 1, 1);
  // The context is built with the profile as its owner. That link is what lets it report the
  // norm's timing instead of its own 1/50.
  original.addVideoEncodeContext(
      WithFramerate(new CZeEncodecContext(ZE_CODEC_MPEG2VIDEO, &original), 1, 50));
  original.setDefaultVideoEncodec(0);
  original.setUsedNorm(ZE_NORM_PAL);

  std::unique_ptr<CZeMuxerContext> copy(original.clone());
  ASSERT_NE(copy, nullptr);
  CZeMuxerContext assigned(ZE_MUXER_MP4, 0, 0);
  assigned = original;
  CZeMuxerContext constructed(original);
  for (CZeMuxerContext* holder : {copy.get(), &assigned, &constructed}) {
    EXPECT_EQ(holder->getUsedVideoCodec()->getUsedFramerateDen(), 25);
    // Only the holder's norm changes. A context still tied to the original would keep reading
    // PAL's 25 instead of 30000.
    holder->setUsedNorm(ZE_NORM_NTSC);
    EXPECT_EQ(holder->getUsedVideoCodec()->getUsedFramerateDen(), 30000)
        << "the copy reads the norm of the profile it lives in";
  }
  // The reverse check: switching three copies to NTSC must not reach the original, which stays on
  // PAL.
  EXPECT_EQ(original.getUsedVideoCodec()->getUsedFramerateDen(), 25);
}

TEST(MuxerContext, CloneIsDeep) {
  CZeMuxerContext original(ZE_MUXER_MKV, 3, 4);
  original.setLongName(u"Archive");
  original.setDesci(u"Lossless");
  original.setDesciLangID(9);
  original.addAudioEncodeContext(WithBitrate(new CZeEncodecContext(ZE_CODEC_FLAC, nullptr), 0));
  original.setDefaultAudioEncodec(0);
  original.setUsedPixAspect(ZE_PIX_ASPECT_4_3);
  std::unique_ptr<CZeMuxerContext> copy(original.clone());
  original.setLongName(u"changed");
  // The codec had no long name when the clone was made, so a null name in the copy proves that the
  // codec object was copied and not shared.
  original.getAudioCodec(0)->setCodecLongName(u"changed");
  EXPECT_EQ(copy->getProfileID(), 3u);
  EXPECT_EQ(ZeText(copy->getMuxerLongName()), "Archive");
  EXPECT_EQ(ZeText(copy->getMuxerDesc()), "Lossless");
  EXPECT_EQ(copy->getMuxerDescLangID(), 9u);
  EXPECT_EQ(copy->getUsedAudioCodecIndex(), 0);
  EXPECT_EQ(copy->getUsedAudioCodec()->getCodecLongName(), nullptr);
  EXPECT_EQ(copy->getUsedPixAspect(), ZE_PIX_ASPECT_4_3);
}
