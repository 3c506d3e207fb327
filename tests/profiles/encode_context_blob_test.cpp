/*
 * Checks the binary form of CZeEncodecContext in both directions against blobs that ZeBlobBytes
 * assembles by hand. The round-trip tests save a context, compare the bytes, load them into
 * another context and save again; FillContext and FilledBlob describe the same content and must be
 * changed together. The other tests load blobs that are cut, damaged or out of range and check the
 * return value, the logged message and what is left in the context. loadData returns the number of
 * bytes it used, or 0 when it refuses. Several tests patch or cut at offsets counted by hand, so a
 * change of layout moves those too.
 */
#include <gtest/gtest.h>

#include <string.h>

#include <duvizeziru/profiles/encode_context.h>

#include "profiles/blob_bytes.h"
#include "profiles/profile_entries.h"
#include "support/log_capture.h"

namespace {

const char kSizeMessage[] = "Error load encoder context data size";
const char kEndFlagMessage[] = "Failed to read encoder context data end flag.";

// Returns a copy, because the bytes belong to the context and its next saveData writes over them.
std::vector<uint8_t> Save(CZeEncodecContext& context) {
  void* data = nullptr;
  int size = 0;
  EXPECT_TRUE(context.saveData(&data, size));
  return ZeBytesOf(data, size);
}

// The separate size lets a test announce fewer bytes than the vector holds.
int Load(CZeEncodecContext& context, const std::vector<uint8_t>& blob, size_t size) {
  return context.loadData(blob.data(), int(size));
}

int Load(CZeEncodecContext& context, const std::vector<uint8_t>& blob) {
  return Load(context, blob, blob.size());
}

// A context with something in every list, as a host builds one.
void FillContext(CZeEncodecContext& context) {
  context.setCodecLongName(u"H.264 / AVC");
  // A resolution is stored height first: 720 is the num and 1280 the den, which is why
  // getUsedWidth gives 1280 after loading.
  ZeRational sizes[] = {ZeMakeRational(0, 0, u"auto"), ZeMakeRational(720, 1280, u"720p")};
  for (ZeRational& r : sizes) context.addSupportResolution(&r);
  // Rates are stored as the duration of a frame, so 1001/30000 of a second stands for 29.97 frames
  // per second.
  ZeRational rates[] = {ZeMakeRational(1001, 30000, u"29.97"), ZeMakeRational(1, 25, u"25")};
  for (ZeRational& r : rates) context.addSupportFramerate(&r);
  ZeElement bitrates[] = {ZeMakeElement(1000000, u"1M"), ZeMakeElement(2000000, u"2M"),
                          ZeMakeElement(4000000, u"4M")};
  for (ZeElement& e : bitrates) context.addSupportBitrate(&e);
  ZeElement hz = ZeMakeElement(48000, u"48k");
  context.addSupportSamplerate(&hz);
  ZeElement channels = ZeMakeElement(6, u"5.1");
  context.addSupportChannel(&channels);
  context.addSupportSampleFormat(ZE_SAMPLE_FMT_S16);
  context.addSupportSampleFormat(ZE_SAMPLE_FMT_FLT);
  // Some choices are made through setDefault and others through setUsed. The blob has a single
  // index per list, and FilledBlob expects the value given here whichever setter was called.
  context.setDefaultResolution(1);
  context.setDefaultFramerate(1);
  context.setUsedBitrate(1);
  context.setDefaultSamplerate(0);
  context.setDefaultChannel(0);
  context.setUsedSampleFormat(1);
  context.setInterlaceEncoded(true);
  context.setEncodedProfile(100);
  context.setEncodedLevel(41);
  context.setTwoPassEncoded(true);
}

// The same context written from the documented layout.
ZeBlobBytes FilledBlob() {
  ZeBlobBytes blob;
  // A list with entries is its count, its records and then the chosen index. A rational record
  // takes 4 + 4 + 64 = 72 bytes and an element record 4 + 64 = 68.
  blob.marker("Encode context data begin").int32(2).int32(ZE_CODEC_H264).text(u"H.264 / AVC");
  blob.int32(2).rational(0, 0, u"auto").rational(720, 1280, u"720p").int32(1);
  blob.int32(2).rational(1001, 30000, u"29.97").rational(1, 25, u"25").int32(1);
  blob.int32(3).element(1000000, u"1M").element(2000000, u"2M").element(4000000, u"4M").int32(1);
  blob.int32(1).element(48000, u"48k").int32(0);
  blob.int32(1).element(6, u"5.1").int32(0);
  blob.int32(2).int32(ZE_SAMPLE_FMT_S16).int32(ZE_SAMPLE_FMT_FLT).zeros(128).int32(1);
  blob.byte(1).int32(100).int32(41).byte(1).marker("Encode context data end");
  return blob;
}

}  // namespace

TEST(EncodeContextBlob, FreshContextIs142Bytes) {
  ZeBlobBytes golden = ZeFreshEncodeBlob(ZE_CODEC_AAC);
  // The begin marker takes 25 units or 50 bytes, version, codec and name length 12, six empty
  // lists 24, the flags with profile and level 10, and the end marker 46. An empty list is only
  // its count, with no index after it.
  ASSERT_EQ(golden.size(), 142u);
  CZeEncodecContext context(ZE_CODEC_AAC, nullptr);
  EXPECT_EQ(Save(context), golden.data());

  // The target already has a name, a resolution and a choice, to show that loading replaces old
  // content and does not add to it.
  CZeEncodecContext loaded(ZE_CODEC_H264, nullptr);
  ZeRational r = ZeMakeRational(1, 2, u"x");
  loaded.addSupportResolution(&r);
  loaded.setDefaultResolution(0);
  loaded.setCodecLongName(u"old");
  EXPECT_EQ(Load(loaded, golden.data()), 142);
  EXPECT_EQ(loaded.getCodecID(), ZE_CODEC_AAC);
  EXPECT_EQ(loaded.getCodecLongName(), nullptr);
  EXPECT_EQ(loaded.getSupportResolutionCount(), 0);
  EXPECT_EQ(loaded.getUsedResolutionIndex(), -1);
  EXPECT_EQ(Save(loaded), golden.data());
}

TEST(EncodeContextBlob, TwoCharacterLongNameIsStoredWithItsTerminator) {
  ZeBlobBytes golden;
  golden.marker("Encode context data begin").int32(2).int32(ZE_CODEC_MP3).int32(3);
  golden.unit(u'L').unit(u'3').unit(0);
  for (int list = 0; list < 6; ++list) golden.int32(0);
  golden.byte(0).int32(-99).int32(-99).byte(0).marker("Encode context data end");
  // The stored length counts the terminator, so "L3" has length 3 and adds 3 * 2 = 6 bytes to the
  // 142 of an empty context.
  ASSERT_EQ(golden.size(), 148u);

  CZeEncodecContext context(ZE_CODEC_MP3, nullptr);
  context.setCodecLongName(u"L3");
  EXPECT_EQ(Save(context), golden.data());
  CZeEncodecContext loaded(ZE_CODEC_NONE, nullptr);
  EXPECT_EQ(Load(loaded, golden.data()), 148);
  EXPECT_EQ(ZeText(loaded.getCodecLongName()), "L3");
  EXPECT_EQ(Save(loaded), golden.data());
}

TEST(EncodeContextBlob, EveryListMatchesTheLayout) {
  ZeBlobBytes golden = FilledBlob();
  CZeEncodecContext context(ZE_CODEC_H264, nullptr);
  FillContext(context);
  EXPECT_EQ(Save(context), golden.data());

  CZeEncodecContext loaded(ZE_CODEC_NONE, nullptr);
  ASSERT_EQ(Load(loaded, golden.data()), int(golden.size()));
  EXPECT_EQ(ZeText(loaded.getCodecLongName()), "H.264 / AVC");
  EXPECT_EQ(loaded.getUsedWidth(), 1280);
  EXPECT_EQ(loaded.getUsedFramerateDen(), 25);
  EXPECT_EQ(loaded.getUsedBitrate(), 2000000);
  EXPECT_EQ(ZeText(loaded.getSupportBitrateName(2)), "4M");
  EXPECT_EQ(loaded.getUsedSamplerate(), 48000);
  EXPECT_EQ(loaded.getUsedChannel(), 6);
  EXPECT_EQ(loaded.getSupportSampleFormat(0), ZE_SAMPLE_FMT_S16);
  EXPECT_EQ(loaded.getUsedSampleFormat(), ZE_SAMPLE_FMT_FLT);
  EXPECT_TRUE(loaded.usedInterlacedEncoded());
  EXPECT_TRUE(loaded.usedTwoPassEncoded());
  EXPECT_EQ(loaded.getUsedProfile(), 100);
  EXPECT_EQ(loaded.getUsedLevel(), 41);
  EXPECT_EQ(Save(loaded), golden.data());
}

TEST(EncodeContextBlob, SampleFormatSectionIs68BytesPerValue) {
  ZeBlobBytes golden;
  golden.marker("Encode context data begin").int32(2).int32(ZE_CODEC_AC3).int32(0);
  for (int list = 0; list < 5; ++list) golden.int32(0);
  golden.int32(2).int32(ZE_SAMPLE_FMT_S16).int32(ZE_SAMPLE_FMT_FLT).zeros(128).int32(0);
  golden.byte(0).int32(-99).int32(-99).byte(0).marker("Encode context data end");
  // The 142 bytes already include the count. Each value adds 4 bytes and 64 of padding, 136 for
  // two, and the index adds the last 4. The values stand together in front of all the padding,
  // unlike the records of the other lists.
  ASSERT_EQ(golden.size(), 142u + 136u + 4u);

  CZeEncodecContext context(ZE_CODEC_AC3, nullptr);
  context.addSupportSampleFormat(ZE_SAMPLE_FMT_S16);
  context.addSupportSampleFormat(ZE_SAMPLE_FMT_FLT);
  context.setDefaultSampleFormat(0);
  EXPECT_EQ(Save(context), golden.data());

  // The padding is ignored when read.
  std::vector<uint8_t> noisy = golden.data();
  size_t padding = 62 + 5 * 4 + 4 + 8;  // five empty lists, K, two values
  memset(noisy.data() + padding, 0xAB, 128);
  CZeEncodecContext loaded(ZE_CODEC_NONE, nullptr);
  EXPECT_EQ(Load(loaded, noisy), int(noisy.size()));
  EXPECT_EQ(Save(loaded), golden.data());
}

TEST(EncodeContextBlob, FollowingDataIsNotConsumed) {
  std::vector<uint8_t> blob = FilledBlob().data();
  size_t length = blob.size();
  blob.insert(blob.end(), 100, 0x5A);
  CZeEncodecContext loaded(ZE_CODEC_NONE, nullptr);
  // The result is the blob's own length without the 100 extra bytes, so a caller can go on reading
  // right behind it.
  EXPECT_EQ(Load(loaded, blob), int(length));
}

TEST(EncodeContextBlob, DamagedEndMarkerStillLoads) {
  std::vector<uint8_t> blob = FilledBlob().data();
  // Two bytes from the end is the low byte of the last unit, so the final 'd' turns into 'e'.
  // Everything else has been read by then, so this is logged as an error but not refused.
  blob[blob.size() - 2] ^= 0x01;
  CZeEncodecContext loaded(ZE_CODEC_NONE, nullptr);
  ZeLogCapture log;
  EXPECT_EQ(Load(loaded, blob), int(blob.size()));
  EXPECT_EQ(log.Count(kEndFlagMessage, ZE_LOG_ERROR), 1);
  EXPECT_EQ(loaded.getUsedLevel(), 41);
}

TEST(EncodeContextBlob, EveryCutIsRefused) {
  std::vector<uint8_t> blob = FilledBlob().data();
  // Size 0 is left out because it is refused as a bad parameter with another message. The cuts
  // inside the end marker count too: a wrong end marker is tolerated, a short one is not.
  for (size_t size = 1; size < blob.size(); ++size) {
    std::vector<uint8_t> cut(blob.begin(), blob.begin() + size);  // ASan sees any over-read
    CZeEncodecContext loaded(ZE_CODEC_NONE, nullptr);
    ZeLogCapture log;
    ASSERT_EQ(Load(loaded, cut), 0) << "cut at " << size;
    ASSERT_EQ(log.Count(kSizeMessage, ZE_LOG_ERROR), 1) << "cut at " << size;
  }
}

TEST(EncodeContextBlob, CutInsideFrameRatesKeepsWhatWasRead) {
  std::vector<uint8_t> blob = FilledBlob().data();
  size_t frameRates = 58 + 4 + 24 + 4 + 2 * 72 + 4;  // after the resolutions
  CZeEncodecContext loaded(ZE_CODEC_NONE, nullptr);
  ZeRational old = ZeMakeRational(1, 30, u"30");
  loaded.addSupportFramerate(&old);
  loaded.setDefaultFramerate(0);
  ZeLogCapture log;
  // The cut leaves the rate count, one whole record and 10 bytes of the second. The sections
  // before it stay loaded, while the rate list ends up empty: the old entry is gone and the one
  // complete record is not kept.
  EXPECT_EQ(Load(loaded, blob, frameRates + 4 + 72 + 10), 0);
  EXPECT_EQ(loaded.getCodecID(), ZE_CODEC_H264);
  EXPECT_EQ(ZeText(loaded.getCodecLongName()), "H.264 / AVC");
  EXPECT_EQ(loaded.getSupportResolutionCount(), 2);
  EXPECT_EQ(loaded.getUsedResolutionIndex(), 1);
  EXPECT_EQ(loaded.getSupportFramerateCount(), 0);
  EXPECT_EQ(loaded.getUsedFramerateIndex(), -1);
}

TEST(EncodeContextBlob, WrongStartIsRefused) {
  struct Case {
    const char* what;
    std::vector<uint8_t> blob;
    const char* message;
  };
  std::vector<uint8_t> good = ZeFreshEncodeBlob(0).data();
  std::vector<uint8_t> marker = good;
  marker[0] = 'e';
  std::vector<uint8_t> wideMarker = good;
  // The first unit becomes 0x0145, which a comparison of low bytes alone would still take for 'E'.
  wideMarker[1] = 1;
  std::vector<uint8_t> version = good;
  // The version follows the 50 bytes of the marker, low byte first. Setting byte 53 to 2 gives 2 +
  // 2 * 2^24, whose low byte is still the accepted 2, so all four bytes have to be compared.
  version[50] = 1;
  std::vector<uint8_t> bigVersion = good;
  bigVersion[53] = 2;
  const Case cases[] = {
      {"marker", marker, "Can't read encoder context data begin flag."},
      {"marker high byte", wideMarker, "Can't read encoder context data begin flag."},
      {"version 1", version, "Unknown version encoder context data."},
      {"version 2^25+2", bigVersion, "Unknown version encoder context data."},
      {"49 bytes", std::vector<uint8_t>(good.begin(), good.begin() + 49), kSizeMessage},
      {"53 bytes", std::vector<uint8_t>(good.begin(), good.begin() + 53), kSizeMessage},
  };
  for (const Case& c : cases) {
    CZeEncodecContext loaded(ZE_CODEC_MP3, nullptr);
    ZeLogCapture log;
    EXPECT_EQ(Load(loaded, c.blob), 0) << c.what;
    EXPECT_EQ(log.Count(c.message, ZE_LOG_ERROR), 1) << c.what;
    // The codec is not touched until marker and version have been accepted.
    EXPECT_EQ(loaded.getCodecID(), ZE_CODEC_MP3) << c.what;
  }
}

TEST(EncodeContextBlob, BadParameters) {
  CZeEncodecContext context(ZE_CODEC_MP3, nullptr);
  std::vector<uint8_t> blob = ZeFreshEncodeBlob(0).data();
  ZeLogCapture log;
  EXPECT_EQ(context.loadData(nullptr, 142), 0);
  EXPECT_EQ(context.loadData(blob.data(), 0), 0);
  EXPECT_EQ(context.loadData(blob.data(), -5), 0);
  EXPECT_EQ(log.Count("Error load encoder context data parameter.", ZE_LOG_ERROR), 3);
  int size = 7;
  EXPECT_FALSE(context.saveData(nullptr, size));
  EXPECT_EQ(log.Count("Error buffer for save encode context data.", ZE_LOG_ERROR), 1);
}

TEST(EncodeContextBlob, NegativeCountsAreEmptyLists) {
  ZeBlobBytes blob;
  blob.marker("Encode context data begin").int32(2).int32(ZE_CODEC_AAC).int32(-4);
  // Values near INT32_MIN would overflow if they were negated or multiplied by a record size. Each
  // must act as a zero count, with no index read after it, which is why exactly 142 bytes are
  // used.
  for (int list = 0; list < 6; ++list) blob.int32(INT32_MIN + list);
  blob.byte(2).int32(-99).int32(-99).byte(0).marker("Encode context data end");
  CZeEncodecContext loaded(ZE_CODEC_NONE, nullptr);
  ZeElement old = ZeMakeElement(1, u"1");
  loaded.addSupportBitrate(&old);
  loaded.setDefaultBitrate(0);
  EXPECT_EQ(Load(loaded, blob.data()), 142);
  EXPECT_EQ(loaded.getCodecLongName(), nullptr);
  EXPECT_EQ(loaded.getSupportBitrateCount(), 0);
  EXPECT_EQ(loaded.getUsedBitrateIndex(), -1);
  EXPECT_TRUE(loaded.usedInterlacedEncoded()) << "any non-zero byte is true";
  std::vector<uint8_t> expected = ZeFreshEncodeBlob(ZE_CODEC_AAC).data();
  // Byte 86, after the name length and six counts, is the interlace flag. It was stored as 2 and
  // comes back as 1.
  expected[62 + 6 * 4] = 1;
  EXPECT_EQ(Save(loaded), expected) << "saved back as written today";
}

TEST(EncodeContextBlob, CountsBeyondTheDataAreRefusedBeforeAllocating) {
  // Only 76 bytes follow the count. INT32_MAX records of 72 bytes overflow 32 bits, 1 << 24 of
  // them fit but ask for over a gigabyte, and 2 need 144 bytes, a plain shortage.
  for (int32_t count : {INT32_MAX, 1 << 24, 2}) {
    ZeBlobBytes blob;
    blob.marker("Encode context data begin").int32(2).int32(ZE_CODEC_H264).int32(0);
    blob.int32(count).rational(480, 640, u"vga").int32(0);
    CZeEncodecContext loaded(ZE_CODEC_NONE, nullptr);
    ZeLogCapture log;
    EXPECT_EQ(Load(loaded, blob.data()), 0) << count;
    EXPECT_EQ(log.Count(kSizeMessage, ZE_LOG_ERROR), 1);
    EXPECT_EQ(loaded.getSupportResolutionCount(), 0);
  }
  ZeBlobBytes name;
  // The same check for the name: a huge length with a single unit behind it.
  name.marker("Encode context data begin").int32(2).int32(ZE_CODEC_H264).int32(INT32_MAX).unit(u'a');
  CZeEncodecContext loaded(ZE_CODEC_NONE, nullptr);
  ZeLogCapture log;
  EXPECT_EQ(Load(loaded, name.data()), 0);
  EXPECT_EQ(loaded.getCodecLongName(), nullptr);
}

TEST(EncodeContextBlob, TextsWithoutTerminatorsAreEndedSafely) {
  ZeBlobBytes blob;
  blob.marker("Encode context data begin").int32(2).int32(ZE_CODEC_H264).int32(2);
  blob.unit(u'a').unit(u'b');  // no NUL stored
  blob.int32(1).int32(480).int32(640);
  for (int i = 0; i < 32; ++i) blob.unit(u'n');  // a full name field, no NUL
  blob.int32(0);
  for (int list = 0; list < 5; ++list) blob.int32(0);
  blob.byte(0).int32(-99).int32(-99).byte(0).marker("Encode context data end");
  CZeEncodecContext loaded(ZE_CODEC_NONE, nullptr);
  ASSERT_EQ(Load(loaded, blob.data()), int(blob.size()));
  EXPECT_EQ(ZeText(loaded.getCodecLongName()), "ab");
  // The field holds 32 units and the last one gives way to the terminator, so 31 characters
  // remain.
  EXPECT_EQ(ZeText(loaded.getSupportResolutionName(0)), std::string(31, 'n'));
}

TEST(EncodeContextBlob, StoredChoicesOutsideTheirListAreReplaced) {
  struct Case {
    int32_t stored;
    int expected;
  };
  // With two entries, index 1 is kept and anything past the end falls back to the first entry. -1
  // means no choice and stays, and other negative values become -1.
  const Case cases[] = {{1, 1}, {2, 0}, {INT32_MAX, 0}, {-1, -1}, {-7, -1}};
  for (const Case& c : cases) {
    ZeBlobBytes blob;
    blob.marker("Encode context data begin").int32(2).int32(ZE_CODEC_MP3).int32(0);
    blob.int32(0).int32(0);
    blob.int32(2).element(64000, u"64k").element(128000, u"128k").int32(c.stored);
    blob.int32(0).int32(0).int32(0);
    blob.byte(0).int32(-99).int32(-99).byte(0).marker("Encode context data end");
    CZeEncodecContext loaded(ZE_CODEC_NONE, nullptr);
    ASSERT_EQ(Load(loaded, blob.data()), int(blob.size()));
    EXPECT_EQ(loaded.getUsedBitrateIndex(), c.expected) << c.stored;
  }
}

TEST(EncodeContextBlob, SaveBufferIsReusedAndGrows) {
  CZeEncodecContext context(ZE_CODEC_H264, nullptr);
  void* first = nullptr;
  int firstSize = 0;
  ASSERT_TRUE(context.saveData(&first, firstSize));
  context.setCodecLongName(u"renamed");
  void* second = nullptr;
  int secondSize = 0;
  ASSERT_TRUE(context.saveData(&second, secondSize));
  EXPECT_EQ(first, second);
  // "renamed" is seven units and a terminator, 16 bytes, where the first blob stored only a zero
  // length. Byte 58 is the low byte of that length, now 8. Reading it through the first pointer is
  // valid only because the buffer did not move.
  EXPECT_EQ(secondSize, firstSize + 16);
  EXPECT_EQ(static_cast<uint8_t*>(first)[58], 8) << "the first blob was overwritten";

  for (int i = 0; i < 100; ++i) {  // 7200 bytes of records: several steps of growth
    ZeRational r = ZeMakeRational(i, i, u"r");
    context.addSupportResolution(&r);
  }
  std::vector<uint8_t> big = Save(context);
  // Besides the records there are 4 bytes for the index, which is written once the list has
  // entries even though none was chosen.
  EXPECT_EQ(big.size(), size_t(secondSize) + 100 * 72 + 4);
  CZeEncodecContext loaded(ZE_CODEC_NONE, nullptr);
  EXPECT_EQ(Load(loaded, big), int(big.size()));
  EXPECT_EQ(loaded.getSupportResolutionHeight(99), 99);
}
