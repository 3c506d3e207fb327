/*
 * Checks a single audio frame and the pool that hands such frames out: default format, size
 * limits, copying, comparison and conversion to another rate, sample format or channel count.
 * Samples go in and come out through ZePutSamples and ZeGetSamples, which also set and obey the
 * frame's data size. Conversion needs a context made beforehand by ZeGetResampleContext and freed
 * at the end of the test. Resample(context) converts a frame in place, while Resample(&target,
 * context) writes the result into a frame the caller names.
 */
#include <gtest/gtest.h>

#include <duvizeziru/frames/audio_frame.h>
#include <duvizeziru/frames/audio_frame_queue.h>
#include <duvizeziru/frames/resample_context.h>

#include "frames/audio_samples.h"
#include "support/log_capture.h"

namespace {

// A frame made on its own belongs to no queue, so its owner is null. Its buffer exists from the
// start even though the data size is 0: 576008 bytes, which is 144002 stereo 16-bit frames.
TEST(AudioFrame, DefaultState) {
  CZeAudioFrame frame;
  EXPECT_EQ(frame.GetSampleRate(), 44100);
  EXPECT_EQ(frame.GetSampleFormat(), ZE_SAMPLE_FMT_S16);
  EXPECT_EQ(frame.GetChannel(), 2);
  EXPECT_EQ(frame.GetDataSize(), 0);
  EXPECT_EQ(frame.GetTimestamp(), 0);
  EXPECT_EQ(frame.GetDataBufSize(), 576008);
  EXPECT_EQ(frame.GetBitsPerSampleFormat(), 16);
  EXPECT_NE(frame.GetDataPointer(), nullptr);
  EXPECT_EQ(frame.GetSemaOwner(), nullptr);

  // The format given to the constructor replaces the defaults, and the bit count follows it: 32
  // for float samples.
  CZeAudioFrame shaped(48000, ZE_SAMPLE_FMT_FLT, 6, nullptr);
  EXPECT_EQ(shaped.GetSampleRate(), 48000);
  EXPECT_EQ(shaped.GetSampleFormat(), ZE_SAMPLE_FMT_FLT);
  EXPECT_EQ(shaped.GetChannel(), 6);
  EXPECT_EQ(shaped.GetBitsPerSampleFormat(), 32);
}

// Formats 0 to 4 have a size; anything outside that range, negative or too large, gives 0 rather
// than an error, so a caller dividing by the result must check it first.
TEST(AudioFrame, BitsPerSampleFormatComeFromFFmpeg) {
  const struct { int format; int bits; } cases[] = {
      {-1, 0}, {0, 8}, {1, 16}, {2, 32}, {3, 32}, {4, 64}, {5, 0}, {99, 0}};
  for (const auto& c : cases) {
    EXPECT_EQ(ZeGetBitsPerSampleFormat(static_cast<ZeSampleFormat>(c.format)), c.bits)
        << "format " << c.format;
  }
}

// Each call after the first changes one value from the frame's own format, so a comparison that
// left out rate, sample format or channels would fail on exactly one line.
TEST(AudioFrame, NeedResampleComparesAllThree) {
  CZeAudioFrame frame;
  EXPECT_FALSE(frame.NeedResample(44100, ZE_SAMPLE_FMT_S16, 2));
  EXPECT_TRUE(frame.NeedResample(48000, ZE_SAMPLE_FMT_S16, 2));
  EXPECT_TRUE(frame.NeedResample(44100, ZE_SAMPLE_FMT_FLT, 2));
  EXPECT_TRUE(frame.NeedResample(44100, ZE_SAMPLE_FMT_S16, 1));
}

TEST(AudioFrame, GenSliceSampleMakesSilence) {
  CZeAudioFrame frame;
  // The pattern covers twice the slice, so the zeros found later must have been written by
  // genSliceSample, and a write past the slice would show.
  memset(frame.GetDataPointer(), 0x55, 8192);
  frame.genSliceSample(1024);
  // 1024 frames of 2 channels and 2 bytes make 4096 bytes.
  ASSERT_EQ(frame.GetDataSize(), 4096);
  for (int16_t s : ZeGetSamples<int16_t>(frame)) ASSERT_EQ(s, 0);
  EXPECT_EQ(frame.GetDataPointer()[4096], 0x55);  // nothing beyond the slice

  CZeAudioFrame wide(48000, ZE_SAMPLE_FMT_DBL, 6, nullptr);
  wide.genSliceSample(10);
  // The argument counts frames, not samples: 10 frames of 6 channels at 8 bytes a double are 480
  // bytes.
  EXPECT_EQ(wide.GetDataSize(), 480);
}

// Requests that are too large are cut to what the buffer holds and negative ones become 0, both
// when silence is generated and when a size is set directly.
TEST(AudioFrame, SizesStayInsideTheBuffer) {
  CZeAudioFrame frame;
  frame.genSliceSample(1000000);  // 4 bytes a frame: 144002 frames fit
  EXPECT_EQ(frame.GetDataSize(), 576008);
  frame.genSliceSample(-5);
  EXPECT_EQ(frame.GetDataSize(), 0);
  CZeAudioFrame six(48000, ZE_SAMPLE_FMT_S16, 6, nullptr);
  six.genSliceSample(1000000);
  // 576008 / 12 is 48000 with 8 bytes left over, and 48000 * 12 = 576000. A partial frame at the
  // end would put the channels out of step.
  EXPECT_EQ(six.GetDataSize(), 576000);  // whole 12-byte frames only
  frame.SetDecodeDataSize(600000);
  EXPECT_EQ(frame.GetDataSize(), 576008);
  frame.SetDecodeDataSize(-1);
  EXPECT_EQ(frame.GetDataSize(), 0);
}

// Assignment and copy construction both carry over samples, format and timestamp, but each frame
// keeps a buffer of its own, so changing one cannot alter the other.
TEST(AudioFrame, AssignmentCopiesSamplesAndFormatButNotTheBuffer) {
  CZeAudioFrame source(48000, ZE_SAMPLE_FMT_S16, 1, nullptr);
  ZePutSamples<int16_t>(source, {1, -2, 3, -4});
  source.SetTimestamp(123456);
  CZeAudioFrame target;
  target = source;
  EXPECT_NE(target.GetDataPointer(), source.GetDataPointer());
  EXPECT_EQ(ZeGetSamples<int16_t>(target), (std::vector<int16_t>{1, -2, 3, -4}));
  EXPECT_EQ(target.GetTimestamp(), 123456);
  EXPECT_EQ(target.GetSampleRate(), 48000);
  EXPECT_EQ(target.GetChannel(), 1);
  EXPECT_TRUE(target == source);

  CZeAudioFrame copy(source);
  EXPECT_NE(copy.GetDataPointer(), source.GetDataPointer());
  EXPECT_EQ(ZeGetSamples<int16_t>(copy), ZeGetSamples<int16_t>(source));
  EXPECT_EQ(copy.GetTimestamp(), 123456);

  target = target;  // self-assignment keeps everything
  EXPECT_EQ(ZeGetSamples<int16_t>(target), (std::vector<int16_t>{1, -2, 3, -4}));
}

// Equality looks at the format and the data size. Two frames holding different sound therefore
// compare equal when both have the same shape.
TEST(AudioFrame, EqualityIgnoresSamplesAndTimestamps) {
  CZeAudioFrame a;
  CZeAudioFrame b;
  ZePutSamples<int16_t>(a, {1, 2});
  ZePutSamples<int16_t>(b, {3, 4});
  b.SetTimestamp(99);
  EXPECT_TRUE(a == b);
  EXPECT_TRUE(a == a);
  b.SetDecodeFormat(44100, ZE_SAMPLE_FMT_S16, 1);
  EXPECT_FALSE(a == b);
  // The format is made equal again first, so that only the size, 2 bytes against 4, can cause the
  // difference.
  b.SetDecodeFormat(44100, ZE_SAMPLE_FMT_S16, 2);
  b.SetDecodeDataSize(2);
  EXPECT_FALSE(a == b);
}

// A frame goes round the pool in order: taken for writing, signalled as filled, taken for reading,
// signalled as free. The reader receives the very object the writer filled, not a copy, with its
// 16 * 4 = 64 bytes.
TEST(AudioFrameQueue, PoolsDefaultFramesOwnedByTheQueue) {
  CZeAudioFrameQueue queue;
  EXPECT_EQ(queue.GetCapacity(), 32);
  auto* frame = dynamic_cast<CZeAudioFrame*>(queue.GetWriteResource());
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->GetSemaOwner(), &queue);
  EXPECT_EQ(frame->GetSampleRate(), 44100);
  EXPECT_EQ(frame->GetDataSize(), 0);
  frame->genSliceSample(16);
  frame->SignalSemaSucceed();
  auto* read = dynamic_cast<CZeAudioFrame*>(queue.GetReadResource());
  EXPECT_EQ(read, frame);
  EXPECT_EQ(read->GetDataSize(), 64);
  read->SignalSemaSucceed();
  CZeAudioFrameQueue small(4);
  EXPECT_EQ(small.GetCapacity(), 4);
}

// A null context or a null target makes the conversion return false and leaves the source samples
// as they were.
TEST(AudioFrame, ResampleNeedsAContext) {
  CZeAudioFrame frame;
  CZeAudioFrame other;
  ZePutSamples<int16_t>(frame, {1, 2});
  EXPECT_FALSE(frame.Resample(nullptr));
  EXPECT_FALSE(frame.Resample(&other, nullptr));
  void* context = ZeGetResampleContext(44100, ZE_SAMPLE_FMT_S16, 2, 48000, ZE_SAMPLE_FMT_S16, 2);
  EXPECT_FALSE(frame.Resample(nullptr, context));
  EXPECT_EQ(ZeGetSamples<int16_t>(frame), (std::vector<int16_t>{1, 2}));
  ZeFreeResampleContext(context);
}

// Equal input and output formats still give a context, but one with nothing to convert. In place,
// false then means that no conversion took place, not that the samples were lost.
TEST(AudioFrame, ContextWithoutResamplerCopiesButDoesNotConvertInPlace) {
  void* context = ZeGetResampleContext(44100, ZE_SAMPLE_FMT_S16, 2, 44100, ZE_SAMPLE_FMT_S16, 2);
  ASSERT_NE(context, nullptr);
  CZeAudioFrame frame;
  ZePutSamples<int16_t>(frame, {10, 20, 30, 40});
  EXPECT_FALSE(frame.Resample(context));
  EXPECT_EQ(ZeGetSamples<int16_t>(frame), (std::vector<int16_t>{10, 20, 30, 40}));

  CZeAudioFrame other(8000, ZE_SAMPLE_FMT_U8, 1, nullptr);
  other.SetTimestamp(77);
  frame.SetTimestamp(5);
  // The target takes on the source's format along with the samples, replacing its own 8000 Hz
  // mono.
  EXPECT_TRUE(frame.Resample(&other, context));
  EXPECT_EQ(ZeGetSamples<int16_t>(other), (std::vector<int16_t>{10, 20, 30, 40}));
  EXPECT_EQ(other.GetSampleRate(), 44100);
  EXPECT_EQ(other.GetSampleFormat(), ZE_SAMPLE_FMT_S16);
  EXPECT_EQ(other.GetChannel(), 2);
  EXPECT_EQ(other.GetTimestamp(), 77);  // timestamps are not copied
  // Naming the frame itself as target succeeds, unlike the in-place overload above with the same
  // context.
  EXPECT_TRUE(frame.Resample(&frame, context));
  ZeFreeResampleContext(context);
}

// With no samples the two overloads differ: a separate target is emptied but keeps its old format,
// whereas a frame converted in place takes on the context's output format.
TEST(AudioFrame, EmptyFrameResamples) {
  void* context = ZeGetResampleContext(44100, ZE_SAMPLE_FMT_S16, 2, 48000, ZE_SAMPLE_FMT_FLT, 1);
  CZeAudioFrame empty;
  CZeAudioFrame other(8000, ZE_SAMPLE_FMT_U8, 1, nullptr);
  other.SetDecodeDataSize(100);
  EXPECT_TRUE(empty.Resample(&other, context));
  EXPECT_EQ(other.GetDataSize(), 0);
  EXPECT_EQ(other.GetSampleRate(), 8000);  // format untouched
  EXPECT_TRUE(empty.Resample(context));
  EXPECT_EQ(empty.GetDataSize(), 0);
  EXPECT_EQ(empty.GetSampleRate(), 48000);
  EXPECT_EQ(empty.GetSampleFormat(), ZE_SAMPLE_FMT_FLT);
  EXPECT_EQ(empty.GetChannel(), 1);
  ZeFreeResampleContext(context);
}

// Converting a frame into itself must read every sample before it is
// overwritten: it matches converting into another frame.
TEST(AudioFrame, ResampleIntoItselfMatchesResampleIntoAnother) {
  // 4410 stereo frames are 100 ms at 44.1 kHz. The values climb by 37 and wrap at 2000 (index 54
  // gives 1998, index 55 gives 35), so samples read from the wrong place would change the result.
  std::vector<int16_t> samples(2 * 4410);
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<int16_t>((i * 37) % 2000);
  // A resampler holds samples back between calls, so each conversion gets a context of its own.
  // With a shared one the second result would begin with leftovers of the first.
  void* first = ZeGetResampleContext(44100, ZE_SAMPLE_FMT_S16, 2, 48000, ZE_SAMPLE_FMT_S16, 2);
  void* second = ZeGetResampleContext(44100, ZE_SAMPLE_FMT_S16, 2, 48000, ZE_SAMPLE_FMT_S16, 2);
  CZeAudioFrame self;
  CZeAudioFrame source;
  CZeAudioFrame destination;
  ZePutSamples(self, samples);
  ZePutSamples(source, samples);
  self.SetTimestamp(42);
  uint8_t* before = self.GetDataPointer();
  ASSERT_TRUE(self.Resample(&self, first));
  ASSERT_TRUE(source.Resample(&destination, second));
  // A pointer taken before an in-place conversion no longer points at the frame's samples and must
  // be fetched again.
  EXPECT_NE(self.GetDataPointer(), before);  // swapped with the spare buffer
  EXPECT_GT(self.GetDataSize(), 0);
  EXPECT_EQ(ZeGetSamples<int16_t>(self), ZeGetSamples<int16_t>(destination));
  EXPECT_EQ(self.GetSampleRate(), 48000);
  EXPECT_EQ(self.GetTimestamp(), 42);
  EXPECT_EQ(ZeGetSamples<int16_t>(source), samples);
  ZeFreeResampleContext(first);
  ZeFreeResampleContext(second);
}

}  // namespace
