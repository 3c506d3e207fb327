/*
 * Checks how an encoder context keeps its lists of supported values, the chosen index into each,
 * and what it derives from those choices: picture size, frame timing, quality, names and
 * description text. A test builds a context with a codec and an owning muxer or null, adds
 * entries, then picks one by index, because adding alone chooses nothing. The owner comes into
 * play where its norm, not the list, decides the timing. Out-of-range requests mostly show up as
 * sentinel values, and some conditions as log lines, so a log capture is opened just before the
 * calls it has to judge.
 */
#include <gtest/gtest.h>

#include <duvizeziru/profiles/encode_context.h>
#include <duvizeziru/profiles/muxer_context.h>

#include "profiles/profile_entries.h"
#include "support/log_capture.h"

namespace {

// Expected at error level each time a width or height is requested while the chosen entry is
// automatic and still has no size.
const char kAutoMessage[] = "Must set auto video size!!!!!!";

// The muxer is passed in twice, as the context's owner and as the list it joins, because the owner
// pointer is what timing lookups follow. Index 0 is the new context only if the muxer had no video
// context before. Callers do not delete the result.
CZeEncodecContext* AddVideo(CZeMuxerContext& muxer, ZeCodecID codec) {
  auto* context = new CZeEncodecContext(codec, &muxer);
  muxer.addVideoEncodeContext(context);
  muxer.setDefaultVideoEncodec(0);
  return context;
}

// Entries keep the order given, so a test can name them by position; 64000 gets the name "b64000".
// Nothing is chosen here.
void AddBitrates(CZeEncodecContext& context, std::initializer_list<int> values) {
  for (int value : values) {
    ZeElement e = ZeMakeElement(value, u"b" + ZeUtf8ToUtf16(std::to_string(value)));
    context.addSupportBitrate(&e);
  }
}

// An automatic entry, chosen, and a fixed 640x480 one.
void AddAutoAndVga(CZeEncodecContext& context, const char16_t* autoName) {
  // For sizes the first number is the height and the second the width, so 480, 640 means 640x480.
  // An entry of 0 by 0 has no size until one is settled.
  ZeRational automatic = ZeMakeRational(0, 0, autoName);
  ZeRational vga = ZeMakeRational(480, 640, u"640x480");
  context.addSupportResolution(&automatic);
  context.addSupportResolution(&vga);
  context.setDefaultResolution(0);
}

}  // namespace

// Pins the value each getter reports before any choice: -1 for indexes, 0 for amounts, -99 for
// profile and level. Callers can tell "not chosen" from a real entry by the index.
TEST(EncodeContext, FreshContextHasNothingChosen) {
  CZeEncodecContext context(ZE_CODEC_H264, nullptr);
  EXPECT_EQ(context.getCodecID(), ZE_CODEC_H264);
  EXPECT_EQ(context.getCodecLongName(), nullptr);
  EXPECT_EQ(context.getSupportResolutionCount(), 0);
  EXPECT_EQ(context.getSupportFramerateCount(), 0);
  EXPECT_EQ(context.getSupportBitrateCount(), 0);
  EXPECT_EQ(context.getSupportSamplerateCount(), 0);
  EXPECT_EQ(context.getSupportChannelCount(), 0);
  EXPECT_EQ(context.getSupportSampleFormatCount(), 0);
  EXPECT_EQ(context.getUsedResolutionIndex(), -1);
  EXPECT_EQ(context.getUsedFramerateIndex(), -1);
  EXPECT_EQ(context.getUsedBitrateIndex(), -1);
  EXPECT_EQ(context.getUsedSamplerateIndex(), -1);
  EXPECT_EQ(context.getUsedChannelIndex(), -1);
  EXPECT_EQ(context.getUsedBitrate(), 0);
  EXPECT_EQ(context.getUsedSamplerate(), 0);
  EXPECT_EQ(context.getUsedChannel(), 0);
  EXPECT_EQ(context.getUsedSampleFormat(), ZE_SAMPLE_FMT_NONE);
  EXPECT_EQ(context.getUsedProfile(), -99);
  EXPECT_EQ(context.getUsedLevel(), -99);
  EXPECT_FALSE(context.usedInterlacedEncoded());
  EXPECT_FALSE(context.usedTwoPassEncoded());
  // With no frame rate chosen the fraction is 1/1 but the duration is 0.0, so the duration cannot
  // be recomputed from the two parts in this state.
  EXPECT_EQ(context.getUsedFramerateNum(), 1);
  EXPECT_EQ(context.getUsedFramerateDen(), 1);
  EXPECT_EQ(context.getUsedFramerate(), 0.0);
  EXPECT_EQ(context.getUsedWidth(), 0);
  EXPECT_FALSE(context.UsedAutoResolution());
}

TEST(EncodeContext, DefaultFallsBackAndUsedKeepsChoice) {
  CZeEncodecContext context(ZE_CODEC_MP3, nullptr);
  // On an empty list there is nothing to fall back to, so the index stays at -1.
  context.setDefaultBitrate(7);
  EXPECT_EQ(context.getUsedBitrateIndex(), -1);
  AddBitrates(context, {64000, 128000, 192000});
  EXPECT_EQ(context.getUsedBitrateIndex(), -1) << "adding never chooses";
  // The same request on a filled list falls back to the first entry, because 7 is beyond the three
  // bitrates.
  context.setDefaultBitrate(7);
  EXPECT_EQ(context.getUsedBitrateIndex(), 0);
  context.setUsedBitrate(2);
  EXPECT_EQ(context.getUsedBitrate(), 192000);
  ZeLogCapture log;
  // Unlike the default setter, this one ignores an index outside the list: the earlier choice of 2
  // survives and nothing is logged.
  context.setUsedBitrate(7);
  context.setUsedBitrate(-1);
  EXPECT_EQ(context.getUsedBitrateIndex(), 2);
  EXPECT_TRUE(log.Empty());
  // A valid default replaces a choice already made; it is not merely an initial value.
  context.setDefaultBitrate(1);
  EXPECT_EQ(context.getUsedBitrateIndex(), 1);
}

// Covers both ends of the list interface: null entries add nothing, and reading past the end gives
// a neutral value instead of touching memory outside the list.
TEST(EncodeContext, ListAccessorsAreBoundedAndNullIsIgnored) {
  CZeEncodecContext context(ZE_CODEC_AAC, nullptr);
  context.addSupportSamplerate(nullptr);
  context.addSupportChannel(nullptr);
  context.addSupportResolution(nullptr);
  EXPECT_EQ(context.getSupportSamplerateCount(), 0);
  ZeElement rate = ZeMakeElement(44100, u"44.1 kHz");
  context.addSupportSamplerate(&rate);
  rate.value = 1;  // the list holds its own copy
  ZeElement stereo = ZeMakeElement(2, u"Stereo");
  context.addSupportChannel(&stereo);
  // Height comes first, so the width getter must return the second number, 1280.
  ZeRational hd = ZeMakeRational(720, 1280, u"1280x720");
  context.addSupportResolution(&hd);
  // A frame rate is held as the length of one frame in seconds: 1001/30000 is about 0.0334 s,
  // which is 29.97 frames per second.
  ZeRational fps = ZeMakeRational(1001, 30000, u"29.97");
  context.addSupportFramerate(&fps);
  context.addSupportSampleFormat(ZE_SAMPLE_FMT_S16);
  context.addSupportSampleFormat(ZE_SAMPLE_FMT_FLT);

  EXPECT_EQ(context.getSupportSamplerate(0), 44100);
  EXPECT_EQ(ZeText(context.getSupportSamplerateName(0)), "44.1 kHz");
  // One past the end: numbers come back as 0, names and entry pointers as null. A returned 0
  // therefore does not prove that an entry exists.
  EXPECT_EQ(context.getSupportSamplerate(1), 0);
  EXPECT_EQ(context.getSupportSamplerateName(1), nullptr);
  EXPECT_EQ(context.getSamplerateInfo(-1), nullptr);
  ASSERT_NE(context.getSamplerateInfo(0), nullptr);
  EXPECT_EQ(context.getSamplerateInfo(0)->value, 44100);
  EXPECT_EQ(context.getSupportChannel(0), 2);
  EXPECT_EQ(ZeText(context.getSupportChannelName(0)), "Stereo");
  EXPECT_EQ(context.getChannelInfo(1), nullptr);
  EXPECT_EQ(context.getSupportResolutionWidth(0), 1280);
  EXPECT_EQ(context.getSupportResolutionHeight(0), 720);
  EXPECT_EQ(context.getSupportResolutionWidth(1), 0);
  EXPECT_EQ(context.getSupportFrameRateNum(0), 1001);
  EXPECT_EQ(context.getSupportFrameRateDen(0), 30000);
  EXPECT_EQ(context.getFramerateInfo(1), nullptr);
  EXPECT_EQ(context.getSupportSampleFormat(1), ZE_SAMPLE_FMT_FLT);
  // Sample formats have their own "no entry" value, as 0 might be mistaken for a real format.
  EXPECT_EQ(context.getSupportSampleFormat(2), ZE_SAMPLE_FMT_NONE);
  context.setUsedSampleFormat(1);
  EXPECT_EQ(context.getUsedSampleFormat(), ZE_SAMPLE_FMT_FLT);
  context.setDefaultFramerate(0);
  EXPECT_EQ(context.getUsedFramerateNum(), 1001);
  EXPECT_EQ(context.getUsedFramerateDen(), 30000);
  // The duration is the numerator divided by the denominator, with no inversion.
  EXPECT_DOUBLE_EQ(context.getUsedFramerate(), 1001.0 / 30000.0);
}

TEST(EncodeContext, AddedNameWithoutTerminatorIsCutToFit) {
  CZeEncodecContext context(ZE_CODEC_AAC, nullptr);
  ZeElement e = {};
  // Fills the whole array so that the source has no terminator at all. The stored copy must still
  // end in one, which leaves 31 readable units; without the cut, reading the name would run on
  // past the array.
  for (ZeWChar& unit : e.name) unit = u'x';
  context.addSupportBitrate(&e);
  EXPECT_EQ(ZeText(context.getSupportBitrateName(0)), std::string(31, 'x'));
}

// An automatic entry is recognised by its name in any mix of cases, and its size has to be settled
// by the caller before it can be used.
TEST(EncodeContext, AutoResolutionInAnyCase) {
  CZeEncodecContext context(ZE_CODEC_H264, nullptr);
  AddAutoAndVga(context, u"AuTo");
  EXPECT_TRUE(context.UsedAutoResolution());
  {
    ZeLogCapture log;
    EXPECT_EQ(context.getUsedWidth(), 0);
    EXPECT_EQ(context.getUsedHeight(), 0);
    // Width and height each log the message once, which makes two.
    EXPECT_EQ(log.Count(kAutoMessage, ZE_LOG_ERROR), 2);
  }
  // Setting a size by width and height writes it into the chosen automatic entry, so the list
  // itself changes and later reads no longer log.
  context.setUsedResolution(1280, 720);
  ZeLogCapture log;
  EXPECT_EQ(context.getUsedWidth(), 1280);
  EXPECT_EQ(context.getUsedHeight(), 720);
  EXPECT_EQ(context.getResolutionInfo(0)->den, 1280) << "the entry itself holds the size";
  EXPECT_TRUE(log.Empty());

  // The one-argument form picks an entry by index. Index 1 is the fixed 640x480 entry.
  context.setUsedResolution(1);
  EXPECT_FALSE(context.UsedAutoResolution());
  // A fixed entry cannot be given another size: the request is ignored and 640x480 stays.
  context.setUsedResolution(1920, 1080);
  EXPECT_EQ(context.getUsedWidth(), 640);
  EXPECT_EQ(context.getUsedHeight(), 480);
}

// A pixel shape belongs to the size it was settled with: copies keep it,
// any other size choice drops it, and blobs never carry it.
TEST(EncodeContext, PixelAspectGoesWithTheSizeItWasSetFor) {
  CZeEncodecContext context(ZE_CODEC_H264, nullptr);
  AddAutoAndVga(context, u"auto");
  context.setUsedResolution(720, 576);
  // Pixels of 16:15 widen 720 columns to 768, and 768 by 576 is a 4:3 picture. The shape makes
  // sense only together with that size.
  context.setUsedPixelAspect(16, 15);
  // Both ways of copying are taken after the shape was set, since each has to carry it over by
  // itself.
  CZeEncodecContext copy(context);
  CZeEncodecContext assigned(ZE_CODEC_H264, nullptr);
  assigned = context;
  for (const CZeEncodecContext* c : {&context, &copy, &assigned}) {
    EXPECT_EQ(c->getUsedPixelAspectNum(), 16);
    EXPECT_EQ(c->getUsedPixelAspectDen(), 15);
  }
  void* data = nullptr;
  int size = 0;
  ASSERT_TRUE(context.saveData(&data, size));
  CZeEncodecContext loaded(ZE_CODEC_H264, nullptr);
  // A shape is set beforehand so that the 0 read after loading proves that loading clears it, not
  // just that it was never there.
  loaded.setUsedPixelAspect(4, 3);
  // The return value is the number of bytes used, so equality means the whole blob was consumed.
  ASSERT_EQ(loaded.loadData(data, size), size);
  EXPECT_EQ(loaded.getUsedPixelAspectNum(), 0) << "not stored";

  // A new size on the automatic entry drops the shape, even though the height is unchanged.
  copy.setUsedResolution(704, 576);
  EXPECT_EQ(copy.getUsedPixelAspectNum(), 0);
  // Choosing another entry by index drops it as well.
  assigned.setUsedResolution(1);
  EXPECT_EQ(assigned.getUsedPixelAspectDen(), 0);
  // Equal parts are reduced to 0:0, the same state as no shape set, so callers have one test for
  // square pixels.
  context.setUsedPixelAspect(15, 15);
  EXPECT_EQ(context.getUsedPixelAspectNum(), 0) << "square is 0:0";
}

// The whole name has to match, not just its first four letters; a prefix comparison would make
// this entry automatic.
TEST(EncodeContext, NameThatMerelyStartsWithAutoIsNotAutomatic) {
  CZeEncodecContext context(ZE_CODEC_H264, nullptr);
  ZeRational r = ZeMakeRational(0, 0, u"automatic");
  context.addSupportResolution(&r);
  context.setDefaultResolution(0);
  EXPECT_FALSE(context.UsedAutoResolution());
}

// For this codec the frame timing is derived from the chosen picture size, and the frame rate list
// is passed over although an entry is chosen in it.
TEST(EncodeContext, DvTimingFollowsThePictureSize) {
  struct Case {
    int width, height, num, den;
    double duration;
    bool logged;
  };
  // The 576-line size gives 1/25 and the 480-line one 1001/30000, both at a width of 720. A size
  // of 640x480 has no timing, so it yields 1/1 with a duration of 0.0 and an error.
  const Case cases[] = {
      {720, 576, 1, 25, 0.04, false},
      {720, 480, 1001, 30000, 1001.0 / 30000.0, false},
      {640, 480, 1, 1, 0.0, true},
  };
  for (const Case& c : cases) {
    CZeEncodecContext context(ZE_CODEC_DVVIDEO, nullptr);
    ZeRational size = ZeMakeRational(c.height, c.width, u"size");
    ZeRational rate = ZeMakeRational(1, 50, u"50");  // never consulted for DV
    context.addSupportResolution(&size);
    context.addSupportFramerate(&rate);
    context.setDefaultResolution(0);
    context.setDefaultFramerate(0);
    // Opened after the setup so that only the three timing getters below are counted; each logs
    // once for an unsupported size, hence 3.
    ZeLogCapture log;
    EXPECT_EQ(context.getUsedFramerateNum(), c.num) << c.width << "x" << c.height;
    EXPECT_EQ(context.getUsedFramerateDen(), c.den);
    EXPECT_DOUBLE_EQ(context.getUsedFramerate(), c.duration);
    std::string message = "Error DV Codec Support Video Size(" + std::to_string(c.width) + "x" +
                          std::to_string(c.height) + ")";
    EXPECT_EQ(log.Count(message, ZE_LOG_ERROR), c.logged ? 3 : 0);
  }
}

// The rule tied to the picture size does not extend to this codec identifier: 720x576 would give
// 25 there, but here the chosen entry's 50 is reported.
TEST(EncodeContext, DvVariantsUseTheFrameRateList) {
  CZeEncodecContext context(ZE_CODEC_DV_DVPP, nullptr);
  ZeRational size = ZeMakeRational(576, 720, u"size");
  ZeRational rate = ZeMakeRational(1, 50, u"50");
  context.addSupportResolution(&size);
  context.addSupportFramerate(&rate);
  context.setDefaultResolution(0);
  context.setDefaultFramerate(0);
  EXPECT_EQ(context.getUsedFramerateDen(), 50);
}

// Under a muxer of this type the timing comes from the owner's norm, and the context's own 1/50
// entry has no effect.
TEST(EncodeContext, DvdScaleOwnerFixesTimingByNorm) {
  CZeMuxerContext muxer(ZE_MUXER_DVD_SCALE, 1, 2);
  CZeEncodecContext* context = AddVideo(muxer, ZE_CODEC_MPEG2VIDEO);
  ZeRational rate = ZeMakeRational(1, 50, u"50");
  context->addSupportFramerate(&rate);
  context->setDefaultFramerate(0);
  // No norm has been set yet, and the result is the same 1001/30000 that NTSC gives.
  EXPECT_EQ(context->getUsedFramerateNum(), 1001);
  EXPECT_EQ(context->getUsedFramerateDen(), 30000);
  // The comparison is exact. These durations are single-precision values widened to double: 0.04
  // becomes 0.03999999910593033, so working out 1.0 / 25 in double would not match.
  EXPECT_EQ(context->getUsedFramerate(), 0.03336666524410248);
  // The norm is looked up at each call, so a change on the muxer reaches the context without
  // setting anything on the context again.
  muxer.setUsedNorm(ZE_NORM_PAL);
  EXPECT_EQ(context->getUsedFramerateNum(), 1);
  EXPECT_EQ(context->getUsedFramerateDen(), 25);
  EXPECT_EQ(context->getUsedFramerate(), 0.03999999910593033);
  muxer.setUsedNorm(ZE_NORM_NTSC);
  EXPECT_EQ(context->getUsedFramerateDen(), 30000);

  // The copy constructor also takes over the owner, so this copy goes on following the first
  // muxer's norm. That muxer has to outlive it.
  CZeEncodecContext orphan(*context);
  CZeMuxerContext other(ZE_MUXER_MP4, 0, 0);
  CZeEncodecContext foreign(ZE_CODEC_MPEG2VIDEO, &other);
  foreign = *context;  // assignment keeps the target's owner
  // Its owner is an MP4 muxer, which leaves timing to the list, so the copied 1/50 entry counts.
  EXPECT_EQ(foreign.getUsedFramerateDen(), 50);
  EXPECT_EQ(orphan.getUsedFramerateDen(), 30000) << "a copy keeps its source's owner";
}

// A zero denominator gives a duration of 0.0 in place of a division by zero, while the denominator
// getter still reports the stored 0.
TEST(EncodeContext, ZeroFrameRateDenominatorGivesNoDuration) {
  CZeEncodecContext context(ZE_CODEC_H264, nullptr);
  ZeRational rate = ZeMakeRational(1, 0, u"broken");
  context.addSupportFramerate(&rate);
  context.setDefaultFramerate(0);
  EXPECT_EQ(context.getUsedFramerate(), 0.0);
  EXPECT_EQ(context.getUsedFramerateDen(), 0);
}

// The maximum starts from 0, so a list of only negative values reports 0. The minimum treats 0 as
// "nothing found yet": for 300, 0, 500, 200 it goes 300, 0, 500, 200 and ends at 200.
TEST(EncodeContext, BitrateExtremes) {
  struct Case {
    // The values live as long as the local table below; a row kept beyond the table would refer to
    // a dead array.
    std::initializer_list<int> values;
    int maximum, minimum;
  };
  const Case cases[] = {
      {{}, 0, 0},
      {{300, 100, 200}, 300, 100},
      {{-5, -7}, 0, -7},
      {{300, 0, 500, 200}, 500, 200},  // the zero restarts the scan
  };
  for (const Case& c : cases) {
    CZeEncodecContext context(ZE_CODEC_H264, nullptr);
    AddBitrates(context, c.values);
    EXPECT_EQ(context.getMaxSupportBitrate(), c.maximum);
    EXPECT_EQ(context.getMinSupportBitrate(), c.minimum);
  }
}

// The range search takes the upper bound first. That bound is excluded and the lower one is
// included.
TEST(EncodeContext, BitrateSearches) {
  CZeEncodecContext context(ZE_CODEC_H264, nullptr);
  EXPECT_EQ(context.findBitrateBetweenRange(1000, 0), -1);
  // On an empty list the nearest search gives 0, not -1, so callers must check the count before
  // using the index.
  EXPECT_EQ(context.findMostClosedBitrateIndex(5), 0);
  AddBitrates(context, {100, 300, 200, 400});
  // 300 is excluded by the upper bound and 200 is let in by the lower one, so index 2 is the only
  // match. Raising the bound to 301 admits 300, at index 1.
  EXPECT_EQ(context.findBitrateBetweenRange(300, 200), 2);
  EXPECT_EQ(context.findBitrateBetweenRange(301, 200), 1);
  EXPECT_EQ(context.findBitrateBetweenRange(200, 101), -1);
  // 300 and 200 are both 50 away from 250, and 300 comes first in the list.
  EXPECT_EQ(context.findMostClosedBitrateIndex(250), 1) << "a tie goes to the earlier entry";
  EXPECT_EQ(context.findMostClosedBitrateIndex(390), 3);
  // The distance from the smallest int to 100 does not fit in an int, so it has to be measured in
  // a wider type for the answer to be right.
  EXPECT_EQ(context.findMostClosedBitrateIndex(INT32_MIN), 0);
}

// The level shows where the chosen bitrate lies between the smallest and the largest. Here the
// span is 300: the ends read as lowest and highest, and the points at one third and two thirds as
// low and high. With no bitrates the answer is normal.
TEST(EncodeContext, QualityOfTheChosenBitrate) {
  CZeEncodecContext context(ZE_CODEC_H264, nullptr);
  EXPECT_EQ(context.getCodecQuality(), ZE_QUALITY_NORMAL);
  AddBitrates(context, {100, 200, 300, 400});
  const ZeCodecQuality expected[] = {ZE_QUALITY_LOWEST, ZE_QUALITY_LOW, ZE_QUALITY_HIGH,
                                     ZE_QUALITY_HIGHEST};
  for (int i = 0; i < 4; ++i) {
    context.setUsedBitrate(i);
    EXPECT_EQ(context.getCodecQuality(), expected[i]) << "bitrate index " << i;
  }
}

TEST(EncodeContext, SettingQualityChoosesABitrate) {
  CZeEncodecContext context(ZE_CODEC_H264, nullptr);
  AddBitrates(context, {100, 200, 300, 400});
  // The middle third of 100 to 400 is [200, 300), which holds 200 at index 1. Read back, 200
  // counts as low.
  context.setCodecQuality(ZE_QUALITY_NORMAL);
  EXPECT_EQ(context.getUsedBitrateIndex(), 1);
  EXPECT_EQ(context.getCodecQuality(), ZE_QUALITY_LOW) << "levels need not read back the same";
  context.setCodecQuality(ZE_QUALITY_HIGHEST);
  EXPECT_EQ(context.getUsedBitrateIndex(), 3);
  context.setCodecQuality(ZE_QUALITY_HIGH);
  EXPECT_EQ(context.getUsedBitrateIndex(), 2);
  // The lower third [100, 200) holds just the smallest entry, so low and lowest end on the same
  // index.
  context.setCodecQuality(ZE_QUALITY_LOW);
  EXPECT_EQ(context.getUsedBitrateIndex(), 0);
  context.setCodecQuality(ZE_QUALITY_LOWEST);
  EXPECT_EQ(context.getUsedBitrateIndex(), 0);
  context.setUsedBitrate(2);
  // Levels outside the five known ones leave the choice untouched.
  context.setCodecQuality(ZeCodecQuality(5));
  context.setCodecQuality(ZeCodecQuality(-1));
  EXPECT_EQ(context.getUsedBitrateIndex(), 2);
}

TEST(EncodeContext, QualityFallsBackToTheNearestBitrate) {
  CZeEncodecContext context(ZE_CODEC_H264, nullptr);
  AddBitrates(context, {100, 1000});  // third 300: nothing in [400, 700)
  context.setCodecQuality(ZE_QUALITY_NORMAL);
  EXPECT_EQ(context.getUsedBitrateIndex(), 0) << "100 and 1000 are equally near 550: the earlier wins";
  // 1000 is far nearer to the upper third than 100 is, so it is taken.
  context.setCodecQuality(ZE_QUALITY_HIGH);
  EXPECT_EQ(context.getUsedBitrateIndex(), 1);
}

// With an empty list no level can choose anything. With a single bitrate the smallest equals the
// largest, there is no span to divide, and every level reads back as normal.
TEST(EncodeContext, SingleBitrateAndEmptyListQuality) {
  CZeEncodecContext empty(ZE_CODEC_H264, nullptr);
  for (int q = 0; q < 5; ++q) empty.setCodecQuality(ZeCodecQuality(q));
  EXPECT_EQ(empty.getUsedBitrateIndex(), -1);

  CZeEncodecContext single(ZE_CODEC_H264, nullptr);
  AddBitrates(single, {128000});
  for (int q = 0; q < 5; ++q) {
    single.setCodecQuality(ZeCodecQuality(q));
    EXPECT_EQ(single.getCodecQuality(), ZE_QUALITY_NORMAL);
  }
}

TEST(EncodeContext, ExtremeBitratesDoNotOverflow) {
  CZeEncodecContext context(ZE_CODEC_H264, nullptr);
  // The span is 4294967295, more than a 32-bit int holds. A third of it is 1431655765, so the
  // middle third runs from -715827883 to just below 715827882, and 0 at index 2 lies inside.
  // Wrapped arithmetic would move these bounds.
  AddBitrates(context, {INT32_MIN, INT32_MAX, 0});
  context.setUsedBitrate(2);
  EXPECT_EQ(context.getCodecQuality(), ZE_QUALITY_NORMAL);
  context.setCodecQuality(ZE_QUALITY_NORMAL);
  EXPECT_EQ(context.getUsedBitrateIndex(), 2);
}

// Pins the exact name, tag and number for each identifier, letter case included. The three are
// independent: a codec may be named "None" and still have a tag, and two codecs may share one
// number. Identifiers that are not known give "None", 0 and 0.
TEST(EncodeContext, NamesTagsAndEncoderIdentifiers) {
  struct Case {
    ZeCodecID codec;
    const char* name;
    unsigned tag;
    int interlId;
  };
  const Case cases[] = {
      {ZE_CODEC_NONE, "None", 0, 0},
      {ZE_CODEC_MPEG2VIDEO, "mpeg2video", 2, 2},
      {ZE_CODEC_MPEG1VIDEO, "mpeg1video", 1, 1},
      {ZE_CODEC_DIVX, "divx", 0x44495658u, 13},
      {ZE_CODEC_H264, "h264", 0x61766331u, 28},
      {ZE_CODEC_VP3, "VP3", 0x56503331u, 30},
      {ZE_CODEC_VP8, "VP8", 0, 145},
      {ZE_CODEC_DVVIDEO, "dvvideo", 0x64766370u, 25},
      {ZE_CODEC_PRORES_APCN, "None", 0x6170636Eu, 153},
      {ZE_CODEC_DV_DVH3, "None", 0x64766833u, 25},
      {ZE_CODEC_AC3, "ac3", 0x61632D33u, 0x15003},
      {ZE_CODEC_ADPCM_IMA_QT, "adpcm_imq_qt", 0x696D6134u, 0x11000},
      {ZE_CODEC_ADPCM_YAMAHA, "adpcm_vamaha", 0, 0x1100e},
      {ZE_CODEC_MP3, "mp3", 0x2E6D7033u, 0x15001},
      {ZE_CODEC_AMR_NB, "amr nb", 0x73616D72u, 0x12000},
      {ZE_CODEC_PCM_S16LE, "s16le", 0x736F7774u, 0x10000},
      {ZE_CODEC_REALAUDIO2, "realaudio2", 0, 0x13001},
      {ZE_CODEC_XSUB, "xsub", 0, 0x17003},
      {ZE_CODEC_HEVC, "hevc", 0x68766331u, 1000},
      {ZE_CODEC_VP9, "VP9", 0, 1001},
      {ZE_CODEC_AV1, "av1", 0x61763031u, 1002},
      {ZE_CODEC_OPUS, "opus", 0x4F707573u, 0x15100},
      {ZeCodecID(42), "None", 0, 0},
      {ZeCodecID(4118), "None", 0, 0},
      {ZE_CODEC_ASS, "ass", 0, 0x17004},
      {ZE_CODEC_SUBRIP, "subrip", 0, 0x17008},
      {ZE_CODEC_MOV_TEXT, "mov_text", 0x74783367u, 0x17005},
      {ZeCodecID(8198), "None", 0, 0},
  };
  for (const Case& c : cases) {
    CZeEncodecContext context(c.codec, nullptr);
    EXPECT_EQ(ZeText(context.getCodecName()), c.name) << c.codec;
    EXPECT_EQ(context.getCodecTag(), c.tag) << c.codec;
    EXPECT_EQ(context.getCodecInterlID(), c.interlId) << c.codec;
  }
}

// The description is built from the codec kind and the names of the chosen entries, with an empty
// text wherever nothing is chosen.
TEST(EncodeContext, DescriptionTexts) {
  CZeEncodecContext video(ZE_CODEC_H264, nullptr);
  ZeRational size = ZeMakeRational(720, 1280, u"1280x720");
  ZeRational rate = ZeMakeRational(1, 25, u"25 fps");
  ZeElement bitrate = ZeMakeElement(2000000, u"2000 kbps");
  video.addSupportResolution(&size);
  video.addSupportFramerate(&rate);
  video.addSupportBitrate(&bitrate);
  video.setDefaultResolution(0);
  video.setDefaultFramerate(0);
  video.setDefaultBitrate(0);
  EXPECT_EQ(ZeText(video.getCodecDesci()),
            "Video Codec:h264\n\tResolution:1280x720\n\tFramerate:25 fps\n\tBitrate:2000 kbps");

  CZeEncodecContext audio(ZE_CODEC_AAC, nullptr);
  ZeElement hz = ZeMakeElement(48000, u"48000 Hz");
  ZeElement stereo = ZeMakeElement(2, u"Stereo");
  ZeElement kbps = ZeMakeElement(128000, u"128 kbps");
  audio.addSupportSamplerate(&hz);
  audio.addSupportChannel(&stereo);
  audio.addSupportBitrate(&kbps);
  audio.setDefaultSamplerate(0);
  audio.setDefaultChannel(0);
  audio.setDefaultBitrate(0);
  const ZeWChar* shared = audio.getCodecDesci();
  // The text has to be compared before any other description is requested, because the next call
  // overwrites the buffer.
  EXPECT_EQ(ZeText(shared),
            "Audio Codec:aac\n\tSamplerate:48000 Hz\n\tChannel:\nStereo\n\tBitrate:128 kbps");
  // Compares pointers, not text. By now the buffer holds the video description, so a caller who
  // wants to keep a text must copy it.
  EXPECT_EQ(shared, video.getCodecDesci()) << "one buffer for every context";

  // The "none" codec is described with the audio layout, all values blank.
  CZeEncodecContext none(ZE_CODEC_NONE, nullptr);
  EXPECT_EQ(ZeText(none.getCodecDesci()),
            "Audio Codec:None\n\tSamplerate:\n\tChannel:\n\n\tBitrate:");
  CZeEncodecContext subtitle(ZE_CODEC_DVDSUB, nullptr);
  EXPECT_EQ(ZeText(subtitle.getCodecDesci()), "Subp Codec:dvdsub");
  CZeEncodecContext unchosen(ZE_CODEC_MPEG4, nullptr);
  EXPECT_EQ(ZeText(unchosen.getCodecDesci()),
            "Video Codec:mpeg4\n\tResolution:\n\tFramerate:\n\tBitrate:");
}

// Copies must share no lists or texts with their source, and assignment must replace everything
// the target held before.
TEST(EncodeContext, CopyAndAssignmentAreDeep) {
  CZeEncodecContext source(ZE_CODEC_MPEG4, nullptr);
  source.setCodecLongName(u"MPEG-4 part 2");
  AddBitrates(source, {500, 1000});
  source.setUsedBitrate(1);
  source.addSupportSampleFormat(ZE_SAMPLE_FMT_S16);
  source.setDefaultSampleFormat(0);
  source.setInterlaceEncoded(true);
  source.setTwoPassEncoded(true);
  source.setEncodedProfile(3);
  source.setEncodedLevel(41);

  CZeEncodecContext copy(source);
  CZeEncodecContext target(ZE_CODEC_AAC, nullptr);
  // Gives the target things the source lacks: a sample rate, a choice of it and another long name.
  // Assignment that merely added to the lists would leave them behind.
  ZeElement rate = ZeMakeElement(8000, u"8k");
  target.addSupportSamplerate(&rate);
  target.setDefaultSamplerate(0);
  target.setCodecLongName(u"old");
  target = source;
  CZeEncodecContext& same = target;
  // Assigning an object to itself must leave it whole; clearing first and copying afterwards would
  // wipe the lists and the name.
  target = same;
  source.setCodecLongName(nullptr);
  // The entry pointer leads into the source's own list, so this write changes the source. The
  // copies must still report 500.
  source.getBitrateInfo(0)->value = 1;

  for (CZeEncodecContext* c : {&copy, &target}) {
    EXPECT_EQ(c->getCodecID(), ZE_CODEC_MPEG4);
    EXPECT_EQ(ZeText(c->getCodecLongName()), "MPEG-4 part 2");
    EXPECT_EQ(c->getSupportBitrateCount(), 2);
    EXPECT_EQ(c->getSupportBitrate(0), 500);
    EXPECT_EQ(c->getUsedBitrate(), 1000);
    EXPECT_EQ(c->getSupportSamplerateCount(), 0);
    EXPECT_EQ(c->getUsedSamplerateIndex(), -1);
    EXPECT_EQ(c->getUsedSampleFormat(), ZE_SAMPLE_FMT_S16);
    EXPECT_TRUE(c->usedInterlacedEncoded());
    EXPECT_TRUE(c->usedTwoPassEncoded());
    EXPECT_EQ(c->getUsedProfile(), 3);
    EXPECT_EQ(c->getUsedLevel(), 41);
  }
}

TEST(EncodeContext, LongNameIsCopiedAndCleared) {
  CZeEncodecContext context(ZE_CODEC_H264, nullptr);
  std::u16string name = u"AVC";
  context.setCodecLongName(name.c_str());
  name[0] = u'X';
  EXPECT_EQ(ZeText(context.getCodecLongName()), "AVC");
  // The argument is the context's own buffer. Releasing that buffer before copying from it would
  // read freed memory.
  context.setCodecLongName(context.getCodecLongName());
  EXPECT_EQ(ZeText(context.getCodecLongName()), "AVC");
  context.setCodecLongName(nullptr);
  EXPECT_EQ(context.getCodecLongName(), nullptr);
}
