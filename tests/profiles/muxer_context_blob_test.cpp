/*
 * Checks the stored form of a muxer profile byte by byte and how loading treats damaged or unusual
 * data. Expected blobs are put together by small builders in the order of the format: head, two
 * texts, the video, audio and subtitle lists, then aspect, norm and an end marker. Loading returns
 * the number of bytes used, or 0 when it refuses. A refusal in the middle does not undo fields
 * already read, so a profile that failed to load should not be taken as unchanged.
 */
#include <gtest/gtest.h>
#include <string.h>

#include <duvizeziru/profiles/muxer_context.h>

#include "profiles/blob_bytes.h"
#include "profiles/profile_entries.h"
#include "support/log_capture.h"

namespace {

// The error expected once for each load that runs out of bytes, wherever the cut lies.
const char kOutOfData[] = "Load muxer context data out of data buffer.";

std::vector<uint8_t> Save(CZeMuxerContext& muxer) {
  void* data = nullptr;
  int size = 0;
  // A non-fatal check, because GoogleTest's fatal assertions need a function that returns void.
  EXPECT_TRUE(muxer.saveData(&data, size));
  return ZeBytesOf(data, size);
}

int Load(CZeMuxerContext& muxer, const std::vector<uint8_t>& blob) {
  return muxer.loadData(blob.data(), int(blob.size()));
}

// Writes 64 bytes: a 48-byte marker, then version, profile, format and container at 4 bytes each.
// The identifiers are unsigned but stored as signed numbers of the same width, so the bit pattern
// is kept.
ZeBlobBytes MuxerHead(int32_t container, uint32_t profileId = 0, uint32_t formatId = 0) {
  ZeBlobBytes blob;
  blob.marker("Muxer context data begin").int32(2).int32(int32_t(profileId)).int32(int32_t(formatId));
  blob.int32(container);
  return blob;
}

// The defaults of 1000 are what a profile saves when aspect and norm were never set. The part
// takes 52 bytes, 44 of them the end marker. It appends to the blob passed in and returns that
// same blob.
ZeBlobBytes& MuxerTail(ZeBlobBytes& blob, int32_t aspect = 1000, int32_t norm = 1000) {
  return blob.int32(aspect).int32(norm).marker("Muxer context data end");
}

// One list entry is a 16-byte marker of eight zero characters followed by the context's own blob.
// Any other marker text means that no blob follows.
ZeBlobBytes& Embedded(ZeBlobBytes& blob, int32_t codec) {
  return blob.marker("00000000").bytes(ZeFreshEncodeBlob(codec).data());
}

// Video contexts of the given codecs, chosen index, no audio or subtitles.
ZeBlobBytes VideoBlob(std::initializer_list<int32_t> codecs, int32_t chosen) {
  ZeBlobBytes blob = MuxerHead(ZE_MUXER_MKV);
  // Two empty texts, long name and description, then the number of video entries.
  blob.int32(0).int32(0).int32(int32_t(codecs.size()));
  for (int32_t codec : codecs) Embedded(blob, codec);
  // The chosen index is written after the contexts it refers to. The audio and subtitle lists have
  // a count of 0 and no index.
  blob.int32(chosen).int32(0).int32(0);
  return MuxerTail(blob);
}

// The lower bitrate sits at index 0 and the full one at index 1, which is chosen, so a lost choice
// shows up as a different bitrate. Audio contexts get the picture size too, which keeps every
// context's stored length the same apart from its long name.
CZeEncodecContext* Filled(ZeCodecID codec, int bitrate, const char16_t* name) {
  auto* context = new CZeEncodecContext(codec, nullptr);
  context->setCodecLongName(name);
  ZeElement low = ZeMakeElement(bitrate / 2, u"low");
  ZeElement high = ZeMakeElement(bitrate, u"high");
  context->addSupportBitrate(&low);
  context->addSupportBitrate(&high);
  context->setUsedBitrate(1);
  ZeRational size = ZeMakeRational(576, 720, u"720x576");
  context->addSupportResolution(&size);
  context->setDefaultResolution(0);
  return context;
}

}  // namespace

TEST(MuxerContextBlob, FreshProfileIs136Bytes) {
  // 64 bytes of head, five zero numbers for two texts and three lists, and 52 bytes of tail make
  // 136.
  ZeBlobBytes golden = MuxerHead(ZE_MUXER_AVI, 7, 9);
  golden.int32(0).int32(0).int32(0).int32(0).int32(0);
  MuxerTail(golden);
  ASSERT_EQ(golden.size(), 136u);
  CZeMuxerContext muxer(ZE_MUXER_AVI, 7, 9);
  EXPECT_EQ(Save(muxer), golden.data());

  // Starts from a profile that already has a context, a choice and a name, so the checks below
  // show that loading replaces old contents and does not merge with them.
  CZeMuxerContext loaded(ZE_MUXER_MP4, 1, 1);
  loaded.addVideoEncodeContext(new CZeEncodecContext(ZE_CODEC_H264, nullptr));
  loaded.setDefaultVideoEncodec(0);
  loaded.setLongName(u"old");
  EXPECT_EQ(Load(loaded, golden.data()), 136);
  EXPECT_EQ(loaded.getMuxerID(), ZE_MUXER_AVI);
  EXPECT_EQ(loaded.getProfileID(), 7u);
  EXPECT_EQ(loaded.getFormatID(), 9u);
  EXPECT_EQ(loaded.getMuxerLongName(), nullptr);
  EXPECT_EQ(loaded.getSupportVideoCodecCount(), 0);
  EXPECT_EQ(loaded.getUsedVideoCodecIndex(), -1);
  EXPECT_EQ(loaded.getVideoCodec(0), nullptr);
  // Saving again must give the same bytes, which also covers fields that have no check of their
  // own.
  EXPECT_EQ(Save(loaded), golden.data());
}

TEST(MuxerContextBlob, OneFreshVideoContextIs298Bytes) {
  // 136 bytes, plus 16 for the entry marker, 142 for the fresh context and 4 for the chosen index,
  // which exists only because the list is not empty.
  ZeBlobBytes golden = VideoBlob({ZE_CODEC_MPEG4}, -1);
  ASSERT_EQ(golden.size(), 298u);
  CZeMuxerContext muxer(ZE_MUXER_MKV, 0, 0);
  muxer.addVideoEncodeContext(new CZeEncodecContext(ZE_CODEC_MPEG4, nullptr));
  EXPECT_EQ(Save(muxer), golden.data());

  CZeMuxerContext loaded(ZE_MUXER_AVI, 0, 0);
  EXPECT_EQ(Load(loaded, golden.data()), 298);
  ASSERT_EQ(loaded.getSupportVideoCodecCount(), 1);
  EXPECT_EQ(loaded.getVideoCodec(0)->getCodecID(), ZE_CODEC_MPEG4);
  EXPECT_EQ(loaded.getUsedVideoCodecIndex(), -1);
  EXPECT_EQ(Save(loaded), golden.data());
}

// A fixed expected blob, not a round trip, because a mistake made alike in saving and loading
// would cancel out in the latter.
TEST(MuxerContextBlob, TextsAreStoredWithTheirTerminators) {
  ZeBlobBytes golden = MuxerHead(ZE_MUXER_DVD, 1, 2);
  golden.text(u"DVD").text(u"TV set").int32(0).int32(0).int32(0);
  MuxerTail(golden, ZE_PIX_ASPECT_16_9, ZE_NORM_PAL);
  CZeMuxerContext muxer(ZE_MUXER_DVD, 1, 2);
  muxer.setLongName(u"DVD");
  muxer.setDesci(u"TV set");
  muxer.setUsedPixAspect(ZE_PIX_ASPECT_16_9);
  muxer.setUsedNorm(ZE_NORM_PAL);
  EXPECT_EQ(Save(muxer), golden.data());
}

TEST(MuxerContextBlob, FullProfileRoundTrip) {
  // The profile identifier is above the signed 32-bit range, so it has to pass through the signed
  // field and come back unsigned.
  CZeMuxerContext muxer(ZE_MUXER_MP4, 0xFFFFFFF0u, 77);
  muxer.setLongName(u"iPod");
  muxer.setDesci(u"Small screens");
  muxer.setLongNameLangID(1);
  muxer.addVideoEncodeContext(Filled(ZE_CODEC_H264, 1500000, u"AVC"));
  muxer.addVideoEncodeContext(Filled(ZE_CODEC_MPEG4, 1000000, u"ASP"));
  muxer.addAudioEncodeContext(Filled(ZE_CODEC_AAC, 128000, u"AAC-LC"));
  muxer.setDefaultVideoEncodec(1);
  muxer.setDefaultAudioEncodec(0);
  muxer.setUsedPixAspect(ZE_PIX_ASPECT_4_3);
  muxer.setUsedNorm(ZE_NORM_NTSC);
  std::vector<uint8_t> blob = Save(muxer);
  // Per context: marker, fresh blob, two bitrates and one size with their
  // chosen indexes, and the long name; then the two texts and chosen indexes.
  size_t perContext = 16 + 142 + 2 * 68 + 4 + 72 + 4;
  // Each context takes 374 bytes before its name, so the sum is 136 + 1122 + 30 + 38 + 8 = 1334.
  // Names count two bytes per unit with the terminator: "AVC" is 8. The last 8 bytes are the video
  // and audio choices; the empty subtitle list stores none.
  ASSERT_EQ(blob.size(), 136u + 3 * perContext + (8 + 8 + 14) + (10 + 28) + 2 * 4);

  CZeMuxerContext loaded(ZE_MUXER_AVI, 0, 0);
  // Set to values different from the saved profile's, to show that loading leaves the language
  // identifiers alone.
  loaded.setLongNameLangID(5);
  loaded.setDesciLangID(6);
  ASSERT_EQ(Load(loaded, blob), int(blob.size()));
  EXPECT_EQ(loaded.getMuxerID(), ZE_MUXER_MP4);
  EXPECT_EQ(loaded.getProfileID(), 0xFFFFFFF0u);
  EXPECT_EQ(loaded.getFormatID(), 77u);
  EXPECT_EQ(ZeText(loaded.getMuxerLongName()), "iPod");
  EXPECT_EQ(ZeText(loaded.getMuxerDesc()), "Small screens");
  EXPECT_EQ(loaded.getMuxerLongNameLangID(), 5u) << "language identifiers are not stored";
  EXPECT_EQ(loaded.getMuxerDescLangID(), 6u);
  EXPECT_EQ(loaded.getSupportVideoCodecCount(), 2);
  EXPECT_EQ(loaded.getSupportAudioCodecCount(), 1);
  EXPECT_EQ(loaded.getSupportSubpCodecCount(), 0);
  EXPECT_EQ(loaded.getUsedVideoCodecIndex(), 1);
  EXPECT_EQ(loaded.getUsedAudioCodecIndex(), 0);
  EXPECT_EQ(loaded.getUsedSubpCodecIndex(), -1);
  EXPECT_EQ(ZeText(loaded.getVideoCodec(0)->getCodecLongName()), "AVC");
  EXPECT_EQ(loaded.getUsedVideoCodec()->getCodecID(), ZE_CODEC_MPEG4);
  EXPECT_EQ(loaded.getUsedVideoCodec()->getUsedWidth(), 720);
  EXPECT_EQ(loaded.getUsedAudioCodec()->getUsedBitrate(), 128000);
  // The total bitrate is worked out from the chosen contexts, so equality also confirms that the
  // choices arrived.
  EXPECT_EQ(loaded.getOutFileBitrate(), muxer.getOutFileBitrate());
  EXPECT_EQ(loaded.getUsedPixAspect(), ZE_PIX_ASPECT_4_3);
  EXPECT_EQ(loaded.getUsedNorm(), ZE_NORM_NTSC);
  EXPECT_EQ(Save(loaded), blob);
}

// The codecs added after the original numbering are stored and loaded as
// any other: same identifiers, names and choices.
TEST(MuxerContextBlob, ModernCodecsRoundTrip) {
  struct Case { ZeCodecID video; ZeCodecID audio; const char* videoName; const char* audioName; };
  const Case cases[] = {{ZE_CODEC_HEVC, ZE_CODEC_AAC, "hevc", "aac"},
                        {ZE_CODEC_VP9, ZE_CODEC_OPUS, "VP9", "opus"},
                        {ZE_CODEC_AV1, ZE_CODEC_OPUS, "av1", "opus"}};
  for (const Case& c : cases) {
    CZeMuxerContext muxer(ZE_MUXER_MKV, 0, 0);
    muxer.addVideoEncodeContext(Filled(c.video, 1500000, u"video"));
    muxer.addAudioEncodeContext(Filled(c.audio, 128000, u"audio"));
    muxer.setDefaultVideoEncodec(0);
    muxer.setDefaultAudioEncodec(0);
    std::vector<uint8_t> blob = Save(muxer);
    CZeMuxerContext loaded(ZE_MUXER_AVI, 0, 0);
    ASSERT_EQ(Load(loaded, blob), int(blob.size())) << c.videoName;
    // Fatal checks, because the lines below go through these pointers.
    ASSERT_NE(loaded.getUsedVideoCodec(), nullptr);
    ASSERT_NE(loaded.getUsedAudioCodec(), nullptr);
    EXPECT_EQ(loaded.getUsedVideoCodec()->getCodecID(), c.video);
    EXPECT_EQ(loaded.getUsedAudioCodec()->getCodecID(), c.audio);
    EXPECT_EQ(ZeText(loaded.getUsedVideoCodec()->getCodecName()), c.videoName);
    EXPECT_EQ(ZeText(loaded.getUsedAudioCodec()->getCodecName()), c.audioName);
    EXPECT_EQ(loaded.getUsedVideoCodec()->getUsedBitrate(), 1500000);
    EXPECT_EQ(Save(loaded), blob) << c.videoName;
  }
}

TEST(MuxerContextBlob, FailedContextMarkerIsSkipped) {
  ZeBlobBytes blob = MuxerHead(ZE_MUXER_MKV);
  // The count covers all three entries, but the first and last have a failure marker and no blob,
  // so reading goes straight on to the next marker. The surviving context moves to slot 0.
  blob.int32(0).int32(0).int32(3).marker("11111111");
  Embedded(blob, ZE_CODEC_H264);
  blob.marker("22222222");
  blob.int32(0).int32(0).int32(0);
  MuxerTail(blob);
  CZeMuxerContext loaded(ZE_MUXER_AVI, 0, 0);
  ASSERT_EQ(Load(loaded, blob.data()), int(blob.size()));
  ASSERT_EQ(loaded.getSupportVideoCodecCount(), 1);
  EXPECT_EQ(loaded.getVideoCodec(0)->getCodecID(), ZE_CODEC_H264);
  EXPECT_EQ(loaded.getUsedVideoCodecIndex(), 0);
}

TEST(MuxerContextBlob, ContextThatFailsToLoadIsDropped) {
  // The first entry's blob is damaged: the next marker is read right after
  // the first one's marker.
  ZeBlobBytes blob = MuxerHead(ZE_MUXER_MKV);
  // This marker promises a blob, yet the next entry's marker follows. The loader rejects it at the
  // begin flag without using it up, so it can be read again as the second entry's marker and the
  // rest stays in step.
  blob.int32(0).int32(0).int32(2).marker("00000000");
  Embedded(blob, ZE_CODEC_FLV);
  blob.int32(1).int32(0).int32(0);
  MuxerTail(blob);
  CZeMuxerContext loaded(ZE_MUXER_AVI, 0, 0);
  ZeLogCapture log;
  ASSERT_EQ(Load(loaded, blob.data()), int(blob.size()));
  EXPECT_EQ(log.Count("Can't read encoder context data begin flag.", ZE_LOG_ERROR), 1);
  ASSERT_EQ(loaded.getSupportVideoCodecCount(), 1);
  EXPECT_EQ(loaded.getVideoCodec(0)->getCodecID(), ZE_CODEC_FLV);
  EXPECT_EQ(loaded.getVideoCodec(1), nullptr);
  EXPECT_EQ(loaded.getUsedVideoCodecIndex(), 0) << "index 1 is not below the one loaded";
}

TEST(MuxerContextBlob, ChosenIndexOutsideTheLoadedContexts) {
  struct Case {
    int32_t stored;
    int expected;
  };
  // With two contexts loaded, 1 is kept, 2 and 3 are too large and become 0, and any negative
  // number becomes -1, meaning no choice.
  const Case cases[] = {{1, 1}, {2, 0}, {3, 0}, {-1, -1}, {-9, -1}};
  for (const Case& c : cases) {
    ZeBlobBytes blob = MuxerHead(ZE_MUXER_MKV);
    blob.int32(0).int32(0).int32(0).int32(2);
    Embedded(blob, ZE_CODEC_AAC);
    Embedded(blob, ZE_CODEC_MP3);
    blob.int32(c.stored).int32(0);
    MuxerTail(blob);
    CZeMuxerContext loaded(ZE_MUXER_AVI, 0, 0);
    ASSERT_EQ(Load(loaded, blob.data()), int(blob.size()));
    EXPECT_EQ(loaded.getUsedAudioCodecIndex(), c.expected) << c.stored;
  }
  // Nothing loaded: nothing can be chosen.
  ZeBlobBytes blob = MuxerHead(ZE_MUXER_MKV);
  // The stored count is 1, so an index follows even though the entry failed. That 0 would normally
  // be valid, but with an empty list it has to become -1.
  blob.int32(0).int32(0).int32(1).marker("11111111").int32(0).int32(0).int32(0);
  MuxerTail(blob);
  CZeMuxerContext loaded(ZE_MUXER_AVI, 0, 0);
  ASSERT_EQ(Load(loaded, blob.data()), int(blob.size()));
  EXPECT_EQ(loaded.getSupportVideoCodecCount(), 0);
  EXPECT_EQ(loaded.getUsedVideoCodecIndex(), -1);
}

// Loading refills a context object already in a slot, so a pointer to it stays usable. Slots
// beyond the stored count are emptied, and pointers to those must not be kept across a load.
TEST(MuxerContextBlob, LoadingReusesSlotObjects) {
  CZeMuxerContext loaded(ZE_MUXER_AVI, 0, 0);
  CZeEncodecContext* first = new CZeEncodecContext(ZE_CODEC_MP3, nullptr);
  loaded.addVideoEncodeContext(first);
  loaded.addVideoEncodeContext(new CZeEncodecContext(ZE_CODEC_MP3, nullptr));
  loaded.addVideoEncodeContext(new CZeEncodecContext(ZE_CODEC_MP3, nullptr));
  loaded.addAudioEncodeContext(new CZeEncodecContext(ZE_CODEC_MP3, nullptr));
  // An audio choice is made beforehand because the blob stores no audio index; the loader has to
  // reset it by itself.
  loaded.setDefaultAudioEncodec(0);
  EXPECT_EQ(Load(loaded, VideoBlob({ZE_CODEC_WMV2}, 0).data()), 298);
  EXPECT_EQ(loaded.getSupportVideoCodecCount(), 1);
  EXPECT_EQ(loaded.getVideoCodec(0), first);
  EXPECT_EQ(first->getCodecID(), ZE_CODEC_WMV2);
  EXPECT_EQ(loaded.getVideoCodec(1), nullptr);
  EXPECT_EQ(loaded.getSupportAudioCodecCount(), 0) << "a kind stored empty is emptied";
  EXPECT_EQ(loaded.getUsedAudioCodecIndex(), -1);
  EXPECT_EQ(loaded.getUsedAudioCodec(), nullptr);
}

// A list holds eight contexts. The two beyond that must still be read through, or the audio list
// after them would be looked for in the wrong place.
TEST(MuxerContextBlob, SurplusContextsAreSkipped) {
  ZeBlobBytes blob = MuxerHead(ZE_MUXER_MKV);
  blob.int32(0).int32(0).int32(10);
  for (int32_t codec = 0; codec < 10; ++codec) Embedded(blob, codec);
  blob.int32(9).int32(1);
  Embedded(blob, ZE_CODEC_AC3);
  blob.int32(0).int32(0);
  MuxerTail(blob);
  CZeMuxerContext loaded(ZE_MUXER_AVI, 0, 0);
  ASSERT_EQ(Load(loaded, blob.data()), int(blob.size()));
  ASSERT_EQ(loaded.getSupportVideoCodecCount(), 8);
  EXPECT_EQ(loaded.getVideoCodec(7)->getCodecID(), ZeCodecID(7));
  // Ten entries were stored, but the index is checked against the eight that were kept, so 9
  // becomes 0.
  EXPECT_EQ(loaded.getUsedVideoCodecIndex(), 0) << "index 9 names a skipped context";
  EXPECT_EQ(loaded.getUsedAudioCodec()->getCodecID(), ZE_CODEC_AC3);
}

TEST(MuxerContextBlob, DamagedEndMarkerLoadsWithAWarning) {
  std::vector<uint8_t> blob = VideoBlob({ZE_CODEC_H264}, 0).data();
  // Changes the last byte of the end marker. A marker that is present but wrong gives just a
  // warning, since all fields have been read by then; a marker cut short is refused.
  blob[blob.size() - 1] = 0x7F;
  CZeMuxerContext loaded(ZE_MUXER_AVI, 0, 0);
  ZeLogCapture log;
  EXPECT_EQ(Load(loaded, blob), int(blob.size()));
  EXPECT_EQ(log.Count("Failed to read muxer context end flag", ZE_LOG_WARNING), 1);
  EXPECT_EQ(loaded.getSupportVideoCodecCount(), 1);
}

// Tries every length from one byte to one less than the whole, so cuts fall inside each marker,
// number, text and embedded blob. Each must return 0 with exactly one error from this loader.
TEST(MuxerContextBlob, EveryCutIsRefused) {
  CZeMuxerContext muxer(ZE_MUXER_MP4, 1, 2);
  muxer.setLongName(u"Name");
  muxer.setDesci(u"Text");
  muxer.addVideoEncodeContext(Filled(ZE_CODEC_H264, 1500000, u"AVC"));
  muxer.addVideoEncodeContext(Filled(ZE_CODEC_MPEG4, 1000000, u"ASP"));
  muxer.addAudioEncodeContext(Filled(ZE_CODEC_AAC, 128000, u"AAC"));
  // The subtitle list is filled too, so that its reading path is cut as well.
  muxer.addSubpEncodecContext(new CZeEncodecContext(ZE_CODEC_DVDSUB, nullptr));
  muxer.setDefaultVideoEncodec(0);
  std::vector<uint8_t> blob = Save(muxer);
  for (size_t size = 1; size < blob.size(); ++size) {
    std::vector<uint8_t> cut(blob.begin(), blob.begin() + size);
    CZeMuxerContext loaded(ZE_MUXER_AVI, 0, 0);
    ZeLogCapture log;
    ASSERT_EQ(Load(loaded, cut), 0) << "cut at " << size;
    ASSERT_EQ(log.Count(kOutOfData, ZE_LOG_ERROR), 1) << "cut at " << size;
  }
}

// The embedded loader meets the cut first and says so, then the muxer
// context's loader; so too when the count claims more entries than the data
// could hold (each entry is read until the data runs out).
TEST(MuxerContextBlob, CutInsideTheSecondEmbeddedBlob) {
  const size_t countAt = 48 + 4 + 12 + 8;  // marker, version, three fields, two empty texts
  // The count is at byte 72 and the second context's blob starts at 72 + 4 + 16 + 142 + 16 = 250.
  // Keeping 100 bytes more leaves that 142-byte blob incomplete.
  const size_t secondBlob = countAt + 4 + 16 + 142 + 16;
  for (int32_t count : {2, 1000}) {
    std::vector<uint8_t> blob = VideoBlob({ZE_CODEC_H264, ZE_CODEC_MPEG4}, 1).data();
    memcpy(blob.data() + countAt, &count, 4);
    blob.resize(secondBlob + 100);
    CZeMuxerContext loaded(ZE_MUXER_AVI, 0, 0);
    // Present beforehand to show that a failed load does not bring back the old contexts.
    loaded.addVideoEncodeContext(new CZeEncodecContext(ZE_CODEC_MP3, nullptr));
    ZeLogCapture log;
    EXPECT_EQ(Load(loaded, blob), 0) << count;
    std::vector<ZeLogLine> lines = log.Lines();
    // Exactly two lines even when the count claims 1000: reading stops at the first entry that
    // runs out of data.
    ASSERT_EQ(lines.size(), 2u) << count;
    EXPECT_EQ(lines[0].message, "Error load encoder context data size") << count;
    EXPECT_EQ(lines[1].message, kOutOfData) << count;
    EXPECT_EQ(loaded.getMuxerID(), ZE_MUXER_MKV) << "fields before the cut keep their values";
    EXPECT_EQ(loaded.getSupportVideoCodecCount(), 0) << "the kind being read is left empty";
    EXPECT_EQ(loaded.getVideoCodec(0), nullptr);
  }
}

// A count far beyond the data reads entries only while there are any.
TEST(MuxerContextBlob, HugeCountStopsWhereTheDataEnds) {
  std::vector<uint8_t> blob = VideoBlob({ZE_CODEC_H264}, 0).data();
  const int32_t count = 0x7FFFFFFF;
  // Byte 72 again holds the video count. After the one real context 64 bytes are left; they are
  // read as four 16-byte markers that announce nothing, and then the data is used up. The loop
  // must end there, not after two thousand million rounds.
  memcpy(blob.data() + 48 + 4 + 12 + 8, &count, 4);
  CZeMuxerContext loaded(ZE_MUXER_AVI, 0, 0);
  ZeLogCapture log;
  EXPECT_EQ(Load(loaded, blob), 0);
  EXPECT_EQ(log.Count(kOutOfData, ZE_LOG_ERROR), 1);
}

TEST(MuxerContextBlob, WrongStartIsRefused) {
  // Just the first 52 bytes matter here, as each row is refused by the time the version has been
  // read.
  std::vector<uint8_t> good = VideoBlob({}, 0).data();
  std::vector<uint8_t> marker = good;
  // Byte 2 belongs to the second character, as the marker uses two bytes per character. A change
  // of letter case is enough to refuse it.
  marker[2] = 'U';
  std::vector<uint8_t> version = good;
  // The version follows directly after the 48-byte marker.
  version[48] = 3;
  struct Case {
    const char* what;
    std::vector<uint8_t> blob;
    const char* message;
  };
  // 47 bytes is one short of the marker and 51 one short of the version, so both count as missing
  // data and not as a wrong value.
  const Case cases[] = {
      {"marker", marker, "IS NOT muxer context Data."},
      {"version", version, "Unknown version muxer context data."},
      {"47 bytes", std::vector<uint8_t>(good.begin(), good.begin() + 47), kOutOfData},
      {"51 bytes", std::vector<uint8_t>(good.begin(), good.begin() + 51), kOutOfData},
  };
  for (const Case& c : cases) {
    CZeMuxerContext loaded(ZE_MUXER_AVI, 4, 4);
    ZeLogCapture log;
    EXPECT_EQ(Load(loaded, c.blob), 0) << c.what;
    EXPECT_EQ(log.Count(c.message, ZE_LOG_ERROR), 1) << c.what;
    // Refusal at this stage comes before any field is written, so the old identifier remains.
    EXPECT_EQ(loaded.getProfileID(), 4u) << c.what;
  }
  CZeMuxerContext loaded(ZE_MUXER_AVI, 0, 0);
  ZeLogCapture log;
  EXPECT_EQ(loaded.loadData(nullptr, 136), 0);
  EXPECT_EQ(log.Count("Error muxer context load data.", ZE_LOG_ERROR), 1);
  // A negative size is reported like data that has run out, and the null pointer above has a
  // message of its own.
  EXPECT_EQ(loaded.loadData(good.data(), -1), 0);
  EXPECT_EQ(log.Count(kOutOfData, ZE_LOG_ERROR), 1);
  int size = 3;
  EXPECT_FALSE(loaded.saveData(nullptr, size));
  EXPECT_EQ(log.Count("Error save muxer context data parameter.", ZE_LOG_ERROR), 1);
}

TEST(MuxerContextBlob, HugeAndNegativeCounts) {
  // Both counts ask for far more entries than the single one present. Loading must fail with one
  // error and must not rely on the count for how much there is.
  for (int32_t count : {INT32_MAX, 1 << 20}) {
    ZeBlobBytes blob = MuxerHead(ZE_MUXER_MKV);
    blob.int32(0).int32(0).int32(count);
    Embedded(blob, ZE_CODEC_H264);
    blob.int32(0);
    CZeMuxerContext loaded(ZE_MUXER_AVI, 0, 0);
    ZeLogCapture log;
    EXPECT_EQ(Load(loaded, blob.data()), 0) << count;
    EXPECT_EQ(log.Count(kOutOfData, ZE_LOG_ERROR), 1);
  }
  ZeBlobBytes blob = MuxerHead(ZE_MUXER_MKV);
  // A text claims the largest length but has a single unit. It must be refused before the length
  // is used, and the name stays null.
  blob.int32(INT32_MAX).unit(u'x');
  CZeMuxerContext named(ZE_MUXER_AVI, 0, 0);
  ZeLogCapture log;
  EXPECT_EQ(Load(named, blob.data()), 0);
  EXPECT_EQ(named.getMuxerLongName(), nullptr);

  ZeBlobBytes negative = MuxerHead(ZE_MUXER_MKV);
  // Negative lengths and counts are taken as 0: no texts, empty lists and no chosen index after
  // them. That is why the tail follows at once and the whole blob is used up.
  negative.int32(-1).int32(-2).int32(-3).int32(INT32_MIN).int32(-5);
  MuxerTail(negative);
  CZeMuxerContext loaded(ZE_MUXER_AVI, 0, 0);
  loaded.addAudioEncodeContext(new CZeEncodecContext(ZE_CODEC_AAC, nullptr));
  ASSERT_EQ(Load(loaded, negative.data()), int(negative.size()));
  EXPECT_EQ(loaded.getMuxerLongName(), nullptr);
  EXPECT_EQ(loaded.getSupportAudioCodecCount(), 0);
}

// The timing depends on the owner, which is not part of a context's blob, so loading has to tie
// each context to the muxer that loads it.
TEST(MuxerContextBlob, LoadedDvdScaleProfileKeepsItsTiming) {
  CZeMuxerContext muxer(ZE_MUXER_DVD_SCALE, 0, 0);
  CZeEncodecContext* video = new CZeEncodecContext(ZE_CODEC_MPEG2VIDEO, &muxer);
  ZeRational rate = ZeMakeRational(1, 50, u"50");
  video->addSupportFramerate(&rate);
  video->setDefaultFramerate(0);
  muxer.addVideoEncodeContext(video);
  muxer.setDefaultVideoEncodec(0);
  muxer.setUsedNorm(ZE_NORM_PAL);
  std::vector<uint8_t> blob = Save(muxer);

  // Starts as AVI, so the container type that fixes the timing can only come from the blob.
  CZeMuxerContext loaded(ZE_MUXER_AVI, 0, 0);
  ASSERT_EQ(Load(loaded, blob), int(blob.size()));
  EXPECT_EQ(loaded.getUsedVideoCodec()->getUsedFramerateDen(), video->getUsedFramerateDen());
  // This is the PAL duration. If the owner were missing, the stored 1/50 entry would give 0.02
  // instead.
  EXPECT_EQ(loaded.getUsedVideoCodec()->getUsedFramerate(), 0.03999999910593033);
}
