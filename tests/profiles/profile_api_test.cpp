/*
 * Exercises the C-style functions that wrap muxer and encode contexts behind untyped handles. A
 * handle comes from a create or clone call, is passed as the last argument of the getters and
 * setters, and ends with the matching destroy call, unless an encode context has been handed to a
 * muxer, which then holds it. Where the functions offer no way to fill a context, the tests cast
 * the handle back to its class and add entries directly. The final test calls none of the
 * functions and checks the symbol names in the built shared library instead.
 */
#include <gtest/gtest.h>

#include <duvizeziru/api/profile_api.h>
#include <duvizeziru/profiles/muxer_context.h>

#include "profiles/profile_entries.h"
#include "support/log_capture.h"
#include "support/test_paths.h"

TEST(ProfileApi, NullHandles) {
  // Each getter has a fixed answer for a null handle: -1 for the muxer id, 0 for other ids, counts
  // and indexes, null for names and contexts.
  EXPECT_EQ(ZeGetMuxerID(nullptr), ZeMuxerID(-1));
  EXPECT_EQ(ZeGetProfileID(nullptr), 0u);
  EXPECT_EQ(ZeGetFormatID(nullptr), 0u);
  EXPECT_EQ(ZeGetMuxerName(nullptr), nullptr);
  EXPECT_EQ(ZeCloneMuxerContext(nullptr), nullptr);
  EXPECT_EQ(ZeGetSupportVideoCodecCount(nullptr), 0);
  EXPECT_EQ(ZeGetSupportVideoCodecContext(0, nullptr), nullptr);
  // A null handle yields index 0, while a real profile with nothing chosen yields -1, so 0 alone
  // does not show that a codec was chosen.
  EXPECT_EQ(ZeGetUsedVideoCodecIndex(nullptr), 0);
  EXPECT_EQ(ZeGetSupportAudioCodecCount(nullptr), 0);
  EXPECT_EQ(ZeGetSupportAudioCodecContext(0, nullptr), nullptr);
  EXPECT_EQ(ZeGetUsedAudioCodecIndex(nullptr), 0);
  // The setters and destroy calls return nothing to compare, so the check is that they come back
  // without crashing.
  ZeSetUsedVideoCodecIndex(0, nullptr);
  ZeSetUsedAudioCodecIndex(0, nullptr);
  ZeDestroyMuxerContext(nullptr);

  EXPECT_EQ(ZeGetCodecQuality(nullptr), ZE_QUALITY_NORMAL);
  EXPECT_EQ(ZeGetEncodeName(nullptr), nullptr);
  EXPECT_EQ(ZeGetSupportResolutionName(0, nullptr), nullptr);
  EXPECT_EQ(ZeGetUsedResolutionIndex(nullptr), 0);
  EXPECT_EQ(ZeGetSupportFrameRateCount(nullptr), 0);
  EXPECT_EQ(ZeGetSupportFrameRateName(0, nullptr), nullptr);
  EXPECT_EQ(ZeGetUsedFrameRateIndex(nullptr), 0);
  EXPECT_EQ(ZeGetSupportBitrateCount(nullptr), 0);
  EXPECT_EQ(ZeGetSupportBitrateName(0, nullptr), nullptr);
  EXPECT_EQ(ZeGetUsedBitrateIndex(nullptr), 0);
  EXPECT_EQ(ZeGetSupportSampleRateCount(nullptr), 0);
  EXPECT_EQ(ZeGetSupportSampleRateName(0, nullptr), nullptr);
  EXPECT_EQ(ZeGetUsedSampleRateIndex(nullptr), 0);
  EXPECT_EQ(ZeGetSupportChannelCount(nullptr), 0);
  EXPECT_EQ(ZeGetSupportChannelName(0, nullptr), nullptr);
  EXPECT_EQ(ZeGetUsedChannelIndex(nullptr), 0);
  ZeSetUsedResolutionIndex(0, nullptr);
  ZeSetUsedFrameRateIndex(0, nullptr);
  ZeSetUsedBitrateIndex(0, nullptr);
  ZeSetUsedSampleRateIndex(0, nullptr);
  ZeSetUsedChannelIndex(0, nullptr);
  ZeSetCodecQuality(ZE_QUALITY_HIGH, nullptr);
  ZeDestroyEncodeContext(nullptr);
}

TEST(ProfileApi, EncodeContextThroughHandles) {
  void* h = ZeCreateEncodeContext(ZE_CODEC_AAC);
  ASSERT_NE(h, nullptr);
  // The handle is a CZeObject pointer stored as void*, so it must return to that type first.
  // Casting straight to the derived class would give a wrong address if the base did not sit at
  // its start.
  auto* context = static_cast<CZeEncodecContext*>(static_cast<CZeObject*>(h));
  ZeElement rates[] = {ZeMakeElement(44100, u"44.1k"), ZeMakeElement(48000, u"48k")};
  ZeElement channels[] = {ZeMakeElement(1, u"Mono"), ZeMakeElement(2, u"Stereo")};
  ZeElement bitrates[] = {ZeMakeElement(100, u"100"), ZeMakeElement(200, u"200"),
                          ZeMakeElement(300, u"300"), ZeMakeElement(400, u"400")};
  for (ZeElement& e : rates) context->addSupportSamplerate(&e);
  for (ZeElement& e : channels) context->addSupportChannel(&e);
  for (ZeElement& e : bitrates) context->addSupportBitrate(&e);
  // For a resolution, num carries the height and den the width: VGA is 640 wide and 480 high.
  ZeRational size = ZeMakeRational(480, 640, u"VGA");
  ZeRational fps = ZeMakeRational(1, 25, u"25");
  context->addSupportResolution(&size);
  context->addSupportFramerate(&fps);

  EXPECT_EQ(ZeText(ZeGetEncodeName(h)), "aac");
  EXPECT_EQ(ZeText(ZeGetSupportResolutionName(0, h)), "VGA");
  EXPECT_EQ(ZeGetSupportResolutionName(1, h), nullptr);
  ZeSetUsedResolutionIndex(0, h);
  EXPECT_EQ(ZeGetUsedResolutionIndex(h), 0);
  EXPECT_EQ(ZeGetSupportFrameRateCount(h), 1);
  EXPECT_EQ(ZeText(ZeGetSupportFrameRateName(0, h)), "25");
  ZeSetUsedFrameRateIndex(0, h);
  EXPECT_EQ(ZeGetUsedFrameRateIndex(h), 0);
  EXPECT_EQ(ZeGetSupportSampleRateCount(h), 2);
  EXPECT_EQ(ZeText(ZeGetSupportSampleRateName(1, h)), "48k");
  ZeSetUsedSampleRateIndex(1, h);
  EXPECT_EQ(ZeGetUsedSampleRateIndex(h), 1);
  // Only indexes 0 and 1 exist, so 5 is ignored and the earlier choice of 1 stands.
  ZeSetUsedSampleRateIndex(5, h);
  EXPECT_EQ(ZeGetUsedSampleRateIndex(h), 1);
  EXPECT_EQ(ZeGetSupportChannelCount(h), 2);
  EXPECT_EQ(ZeText(ZeGetSupportChannelName(1, h)), "Stereo");
  ZeSetUsedChannelIndex(1, h);
  EXPECT_EQ(ZeGetUsedChannelIndex(h), 1);
  EXPECT_EQ(ZeGetSupportBitrateCount(h), 4);
  EXPECT_EQ(ZeText(ZeGetSupportBitrateName(3, h)), "400");
  ZeSetUsedBitrateIndex(2, h);
  EXPECT_EQ(ZeGetUsedBitrateIndex(h), 2);
  EXPECT_EQ(ZeGetCodecQuality(h), ZE_QUALITY_HIGH);
  // Setting the quality also moves the bitrate choice: with four bitrates, index 2 becomes 1. A
  // caller who wants a particular bitrate must therefore set it after the quality.
  ZeSetCodecQuality(ZE_QUALITY_NORMAL, h);
  EXPECT_EQ(ZeGetUsedBitrateIndex(h), 1);
  // This context was never added to a muxer, so the test has to destroy it itself.
  ZeDestroyEncodeContext(h);
}

TEST(ProfileApi, MuxerContextThroughHandles) {
  void* h = ZeCreateMuxerContext(ZE_MUXER_DVD_SCALE, 12, 34);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(ZeGetMuxerID(h), ZE_MUXER_DVD_SCALE);
  EXPECT_EQ(ZeGetProfileID(h), 12u);
  EXPECT_EQ(ZeGetFormatID(h), 34u);
  // ZeGetMuxerName reads the long name given with setLongName, not the container's built-in name,
  // which for this id would be "DVD MPEG2 Scale".
  EXPECT_EQ(ZeGetMuxerName(h), nullptr) << "the profile has no long name of its own";

  auto* muxer = static_cast<CZeMuxerContext*>(static_cast<CZeObject*>(h));
  void* video = ZeCreateEncodeContext(ZE_CODEC_MPEG2VIDEO);
  auto* videoContext = static_cast<CZeEncodecContext*>(static_cast<CZeObject*>(video));
  ZeRational fps = ZeMakeRational(1, 50, u"50");
  videoContext->addSupportFramerate(&fps);
  videoContext->setDefaultFramerate(0);
  // From here the profile holds the context, so there is no ZeDestroyEncodeContext call for it.
  // Destroying it separately would leave the profile with a dangling pointer.
  muxer->addVideoEncodeContext(videoContext);
  muxer->addAudioEncodeContext(new CZeEncodecContext(ZE_CODEC_AC3, muxer));
  muxer->addAudioEncodeContext(new CZeEncodecContext(ZE_CODEC_MP2, muxer));
  muxer->setDefaultAudioEncodec(1);
  muxer->setLongName(u"DVD");

  EXPECT_EQ(ZeText(ZeGetMuxerName(h)), "DVD");
  EXPECT_EQ(ZeGetSupportVideoCodecCount(h), 1);
  // The handle returned is the very object that was added, so changes made through it affect the
  // profile.
  EXPECT_EQ(ZeGetSupportVideoCodecContext(0, h), video);
  EXPECT_EQ(ZeGetSupportVideoCodecContext(-1, h), nullptr);
  // A profile has eight slots per kind, so 8 is the first index past the last slot.
  EXPECT_EQ(ZeGetSupportVideoCodecContext(8, h), nullptr);
  EXPECT_EQ(ZeGetUsedVideoCodecIndex(h), -1);
  ZeSetUsedVideoCodecIndex(0, h);
  EXPECT_EQ(ZeGetUsedVideoCodecIndex(h), 0);
  EXPECT_EQ(ZeGetSupportAudioCodecCount(h), 2);
  EXPECT_EQ(ZeText(ZeGetEncodeName(ZeGetSupportAudioCodecContext(1, h))), "mp2");
  EXPECT_EQ(ZeGetUsedAudioCodecIndex(h), 1);
  {
    ZeLogCapture log;
    ZeSetUsedAudioCodecIndex(3, h);
    // Index 3 is refused because two audio contexts exist, and the choice made earlier, index 1,
    // is still in force afterwards.
    EXPECT_EQ(log.Count("Error video codec index: 3, range: 2", ZE_LOG_INFO), 1);
  }
  EXPECT_EQ(ZeGetUsedAudioCodecIndex(h), 1);
  ZeSetUsedAudioCodecIndex(0, h);
  EXPECT_EQ(ZeGetUsedAudioCodecIndex(h), 0);
  // Made without an owner, the video context does not see the DVD-scale norm.
  EXPECT_EQ(videoContext->getUsedFramerateDen(), 50);

  void* copy = ZeCloneMuxerContext(h);
  ASSERT_NE(copy, nullptr);
  // The original goes first on purpose: if the clone shared contexts or texts with it, the reads
  // below would touch freed memory. The handle, the muxer pointer and the video pointers are all
  // invalid after this call.
  ZeDestroyMuxerContext(h);
  EXPECT_EQ(ZeGetProfileID(copy), 12u);
  EXPECT_EQ(ZeGetSupportAudioCodecCount(copy), 2);
  EXPECT_EQ(ZeText(ZeGetMuxerName(copy)), "DVD");
  ZeDestroyMuxerContext(copy);
}

TEST(ProfileApi, SharedLibraryExportsUndecoratedNames) {
  std::string library = std::string(ZE_TEST_BINARY_DIR) + "/../libduvizeziru.so";
  // Starts as a failure value, so the test skips unless the command reports success.
  int status = -1;
  std::string symbols = ZeRunCommand("nm -D --defined-only " + library + " 2>/dev/null", &status);
  if (status != 0) GTEST_SKIP() << "no shared library to inspect at " << library;
  // The list is kept by hand, so a newly exported function goes unchecked until its name is added
  // here.
  const char* names[] = {
      "ZeCreateEncodeContext", "ZeDestroyEncodeContext", "ZeGetEncodeName",
      "ZeGetSupportResolutionName", "ZeGetUsedResolutionIndex", "ZeSetUsedResolutionIndex",
      "ZeGetSupportFrameRateCount", "ZeGetSupportFrameRateName", "ZeGetUsedFrameRateIndex",
      "ZeSetUsedFrameRateIndex", "ZeGetSupportBitrateCount", "ZeGetSupportBitrateName",
      "ZeGetUsedBitrateIndex", "ZeSetUsedBitrateIndex", "ZeGetSupportSampleRateCount",
      "ZeGetSupportSampleRateName", "ZeGetUsedSampleRateIndex", "ZeSetUsedSampleRateIndex",
      "ZeGetSupportChannelCount", "ZeGetSupportChannelName", "ZeGetUsedChannelIndex",
      "ZeSetUsedChannelIndex", "ZeGetCodecQuality", "ZeSetCodecQuality",
      "ZeCreateMuxerContext", "ZeCloneMuxerContext", "ZeDestroyMuxerContext", "ZeGetProfileID",
      "ZeGetFormatID", "ZeGetMuxerID", "ZeGetMuxerName", "ZeGetSupportVideoCodecCount",
      "ZeGetSupportVideoCodecContext", "ZeGetUsedVideoCodecIndex", "ZeSetUsedVideoCodecIndex",
      "ZeGetSupportAudioCodecCount", "ZeGetSupportAudioCodecContext", "ZeGetUsedAudioCodecIndex",
      "ZeSetUsedAudioCodecIndex",
  };
  for (const char* name : names) {
    // In nm output, T marks a global symbol in the code section. The space before the name and the
    // newline after it force a match on the whole symbol, so a C++ decorated form such as
    // _Z14ZeGetMuxerNamePv does not pass for ZeGetMuxerName.
    EXPECT_NE(symbols.find(std::string(" T ") + name + "\n"), std::string::npos) << name;
  }
}
