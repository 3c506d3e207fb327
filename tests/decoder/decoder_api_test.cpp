// The flat decoder functions: null handles, forwarding, dropped results.
#include <gtest/gtest.h>

#include <memory>

#include <duvizeziru/api/decoder_api.h>
#include <duvizeziru/core/lifecycle.h>
#include <duvizeziru/core/text.h>
#include <duvizeziru/decoder/decoder.h>

#include "support/log_capture.h"
#include "support/test_paths.h"

namespace {

// With no decoder, counts, indices and sizes come back as 0 and pointers as null. An index of 0 is
// also a valid first stream, so a caller cannot tell the two apart by it. The setters and the seek
// return nothing; for them the test shows that the call comes back.
TEST(DecoderApi, NullHandlesAnswerAtOnce) {
  IZeDecoderInterface* none = nullptr;
  EXPECT_EQ(ZeGetVideoStreamCount(none), 0);
  EXPECT_EQ(ZeGetVideoStreamName(0, none), nullptr);
  EXPECT_EQ(ZeGetAudioStreamCount(none), 0);
  EXPECT_EQ(ZeGetAudioStreamName(0, none), nullptr);
  EXPECT_EQ(ZeGetSubtitleStreamCount(none), 0);
  EXPECT_EQ(ZeGetSubtitleStreamName(0, none), nullptr);
  EXPECT_EQ(ZeGetUnknownStreamCount(none), 0);
  EXPECT_EQ(ZeGetVideoStreamIndex(none), 0);
  EXPECT_EQ(ZeGetAudioStreamIndex(none), 0);
  EXPECT_EQ(ZeGetSubtitleStreamIndex(none), 0);
  ZeSetVideoStreamIndex(0, none);
  ZeSetAudioStreamIndex(0, none);
  ZeSetSubtitleStreamIndex(0, none);
  EXPECT_EQ(ZeGetFilePath(none), nullptr);
  EXPECT_EQ(ZeGetFileName(none), nullptr);
  EXPECT_EQ(ZeGetFileLength(none), 0);
  EXPECT_EQ(ZeGetFileSize(none), 0);
  EXPECT_EQ(ZeIsvalidateMediaFile(none), 0);
  EXPECT_EQ(ZeIsDVD(none), 0);
  EXPECT_EQ(ZeGetDecoderDescri(none), nullptr);
  EXPECT_EQ(ZeDecoderClone(none), nullptr);
  EXPECT_EQ(ZeVideoStreamValidate(none), 0);
  EXPECT_EQ(ZeGetVideoDisplayWidth(none), 0);
  EXPECT_EQ(ZeGetVideoDisplayHeight(none), 0);
  ZeSeekMediaFile(0, none);
  EXPECT_EQ(ZeGetThumbnailFrame(none), nullptr);
}

TEST(DecoderApiThreaded, FunctionsForwardToTheDecoder) {
  ZeInitialiduVizezIru();
  std::string path = ZeTestDataPath("decoder_two_audio.mka");
  // Held and deleted through the interface, as a host would do it.
  std::unique_ptr<IZeDecoderInterface> decoder(new CZeDecoder(ZeUtf8ToUtf16(path).c_str()));
  IZeDecoderInterface* d = decoder.get();
  EXPECT_EQ(ZeGetAudioStreamCount(d), 2);
  EXPECT_EQ(ZeGetVideoStreamCount(d), 0);
  // Indices count from 0 and the names from 1, so index 1 is "audio stream 2".
  EXPECT_EQ(ZeUtf16ToUtf8(ZeGetAudioStreamName(1, d)), "audio stream 2");
  // The second stream is the one chosen on opening; the clone check at the end depends on this.
  EXPECT_EQ(ZeGetAudioStreamIndex(d), 1);
  EXPECT_EQ(ZeIsvalidateMediaFile(d), 1);
  EXPECT_EQ(ZeVideoStreamValidate(d), 0);
  EXPECT_EQ(ZeUtf16ToUtf8(ZeGetFilePath(d)), path);
  EXPECT_EQ(ZeGetFileSize(d), d->GetFileSize());
  EXPECT_EQ(ZeGetFileLength(d), d->GetFileLength());
  EXPECT_EQ(ZeGetDecoderDescri(d), d->getDecoderDescri());
  // A refused choice changes nothing and reports nothing; the decoder logs it.
  ZeLogCapture log;
  // With two streams the valid indices are 0 and 1, so 5 is refused and the choice stays at 1.
  ZeSetAudioStreamIndex(5, d);
  EXPECT_EQ(ZeGetAudioStreamIndex(d), 1);
  EXPECT_EQ(log.Count("Failed to set Current audio stream(index: 5, count: 2).", 1), 1);
  ZeSetAudioStreamIndex(0, d);
  EXPECT_EQ(ZeGetAudioStreamIndex(d), 0);
  ZeSeekMediaFile(1000000, d);
  // The file has no video stream, so there is no picture to return, even after a seek.
  EXPECT_EQ(ZeGetThumbnailFrame(d), nullptr);
  // The clone is a separate decoder that the caller has to delete.
  std::unique_ptr<IZeDecoderInterface> clone(ZeDecoderClone(d));
  ASSERT_NE(clone, nullptr);
  // A newly opened decoder would answer 1 here; 0 shows that the clone took over the choice made
  // above.
  EXPECT_EQ(ZeGetAudioStreamIndex(clone.get()), 0);
}

}  // namespace
