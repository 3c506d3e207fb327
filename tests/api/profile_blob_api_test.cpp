// Profiles to and from blobs through flat functions, with the typed and the
// untyped handles naming the same object.
#include <gtest/gtest.h>

#include <vector>

#include <duvizeziru/api/last_error.h>
#include <duvizeziru/api/profile_api.h>
#include <duvizeziru/core/text.h>

namespace {

// Takes profiles through blobs and back, and checks how short buffers and bad input are answered.
// Saving takes two calls, as SavedBlob does: a null buffer asks for the size, then a buffer of
// that size receives the bytes. A size of zero or less yields an empty vector, which the round
// trip asserts against before loading.
std::vector<uint8_t> SavedBlob(CZeMuxerContext* profile) {
  int32_t size = ZeSaveMuxerContextBlob(nullptr, 0, profile);
  std::vector<uint8_t> blob(size > 0 ? size : 0);
  if (size > 0) {
    EXPECT_EQ(ZeSaveMuxerContextBlob(blob.data(), size, profile), size);
  }
  return blob;
}

// Saving the loaded profile again must give identical bytes, which also covers stored settings
// that no getter here reads. Both profiles are separate objects, and each is destroyed.
TEST(ProfileBlobApi, BlobRoundTripKeepsTheProfile) {
  void* made = ZeCreateMuxerContext(ZE_MUXER_MKV, 7, 3);
  ASSERT_NE(made, nullptr);
  // Indexes count from zero, so count - 1 picks the last codec.
  ZeSetUsedVideoCodecIndex(ZeGetSupportVideoCodecCount(made) - 1, made);
  CZeMuxerContext* typed = static_cast<CZeMuxerContext*>(made);
  std::vector<uint8_t> blob = SavedBlob(typed);
  ASSERT_FALSE(blob.empty());

  CZeMuxerContext* loaded = ZeLoadMuxerContextBlob(blob.data(), static_cast<int32_t>(blob.size()));
  ASSERT_NE(loaded, nullptr) << ZeGetLastErrorUtf8();
  // The untyped functions take the typed handle as it is.
  EXPECT_EQ(ZeGetMuxerID(loaded), ZE_MUXER_MKV);
  EXPECT_EQ(ZeGetProfileID(loaded), 7u);
  EXPECT_EQ(ZeGetFormatID(loaded), 3u);
  EXPECT_EQ(ZeGetUsedVideoCodecIndex(loaded), ZeGetUsedVideoCodecIndex(made));
  EXPECT_EQ(SavedBlob(loaded), blob);
  ZeDestroyMuxerContext(loaded);
  ZeDestroyMuxerContext(made);
}

TEST(ProfileBlobApi, SmallBufferGetsNothingButTheSize) {
  void* made = ZeCreateMuxerContext(ZE_MUXER_MP4, 0, 0);
  CZeMuxerContext* typed = static_cast<CZeMuxerContext*>(made);
  int32_t size = ZeSaveMuxerContextBlob(nullptr, 0, typed);
  ASSERT_GT(size, 0);
  std::vector<uint8_t> buffer(size, 0xCD);
  // One byte short still returns the full size, so a caller must compare the result with its
  // buffer to know whether anything was written.
  EXPECT_EQ(ZeSaveMuxerContextBlob(buffer.data(), size - 1, typed), size);
  EXPECT_EQ(buffer, std::vector<uint8_t>(size, 0xCD));
  ZeDestroyMuxerContext(made);
}

TEST(ProfileBlobApi, RefusedBlobsSayWhy) {
  const uint8_t junk[64] = {1, 2, 3, 4};
  EXPECT_EQ(ZeLoadMuxerContextBlob(junk, sizeof(junk)), nullptr);
  EXPECT_STREQ(ZeGetLastErrorUtf8(), "the data is not a profile blob, or it is damaged");
  EXPECT_EQ(ZeLoadMuxerContextBlob(nullptr, 10), nullptr);
  EXPECT_STREQ(ZeGetLastErrorUtf8(), "no profile blob given");
  EXPECT_EQ(ZeSaveMuxerContextBlob(nullptr, 0, nullptr), 0);
}

}  // namespace
