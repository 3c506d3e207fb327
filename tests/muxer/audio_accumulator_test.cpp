// The accumulator alone, with an encoder that records what it was given.
#include <gtest/gtest.h>

#include <vector>

#include "muxer/audio_accumulator.h"
#include "support/log_capture.h"

namespace {

const int kFrameBytes = 4608;  // 1152 stereo 16-bit samples
// 50 ms are 9600 bytes, which round up to 3 frames; one more makes 4 * 4608 = 18432.
const int kCapacity = 18432;   // 48 kHz: 50 ms in whole frames plus one

class ZeRecordingEncoder : public IZeAudioFrameEncoder {
public:
  // The frame is copied before the status is chosen, so a failed frame is recorded too. failAt and
  // writeFailAt count from 1, compared with the number of recorded frames; -1 matches none.
  ZeEncodeStatus encodeAudioFrame(const uint8_t* frame) override {
    frames.emplace_back(frame, frame + kFrameBytes);
    if (static_cast<int>(frames.size()) == failAt) return ZE_ENCODE_FAILED;
    if (static_cast<int>(frames.size()) == writeFailAt) return ZE_ENCODE_WRITE_FAILED;
    return ZE_ENCODE_OK;
  }
  std::vector<std::vector<uint8_t>> frames;
  int failAt = -1;
  int writeFailAt = -1;
};

// Values wrap at 256. The start lets separate chunks continue one ramp, so bytes lost or swapped
// between them show up.
std::vector<uint8_t> ramp(size_t size, int start = 0) {
  std::vector<uint8_t> bytes(size);
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(start + i);
  return bytes;
}

class ZeAccumulator : public ::testing::Test {
protected:
  void SetUp() override { ASSERT_TRUE(m_fifo.init(kFrameBytes, kCapacity)); }
  CZeAudioAccumulator m_fifo;
  ZeRecordingEncoder m_encoder;
};

TEST_F(ZeAccumulator, WholeFrameGoesStraightThrough) {
  auto input = ramp(kFrameBytes);
  EXPECT_TRUE(m_fifo.push(input.data(), input.size(), m_encoder));
  ASSERT_EQ(m_encoder.frames.size(), 1u);
  EXPECT_EQ(m_encoder.frames[0], input);
  EXPECT_EQ(m_fifo.fill(), 0);
}

TEST_F(ZeAccumulator, SmallInputsCompleteAFrame) {
  std::vector<uint8_t> all;
  for (int i = 0; i < 5; ++i) {
    auto input = ramp(1000, i * 1000);
    all.insert(all.end(), input.begin(), input.end());
    EXPECT_TRUE(m_fifo.push(input.data(), input.size(), m_encoder));
    // Four inputs hold 4000 bytes, short of a frame. The fifth makes 5000: one frame of 4608 goes
    // out and 392 bytes stay.
    EXPECT_EQ(m_encoder.frames.size(), i < 4 ? 0u : 1u);
  }
  EXPECT_EQ(m_fifo.fill(), 392);
  EXPECT_TRUE(std::equal(m_encoder.frames[0].begin(), m_encoder.frames[0].end(), all.begin()));
  EXPECT_TRUE(std::equal(m_fifo.data(), m_fifo.data() + 392, all.begin() + kFrameBytes));
}

TEST_F(ZeAccumulator, SilenceThenInputEncodesEveryWholeFrameInOrder) {
  // 50 ms of silence (9600 bytes) is two frames and 384 bytes.
  EXPECT_EQ(m_fifo.insertSilence(9600), 9600);
  auto input = ramp(3000);
  // insertSilence has no encoder to hand frames to, so the two silent frames come out with this
  // push.
  EXPECT_TRUE(m_fifo.push(input.data(), input.size(), m_encoder));
  ASSERT_EQ(m_encoder.frames.size(), 2u);
  EXPECT_EQ(m_encoder.frames[0], std::vector<uint8_t>(kFrameBytes, 0));
  EXPECT_EQ(m_encoder.frames[1], std::vector<uint8_t>(kFrameBytes, 0));
  // The partial third frame waits: 384 bytes of silence, then the input.
  EXPECT_EQ(m_fifo.fill(), 384 + 3000);
  EXPECT_EQ(m_fifo.data()[383], 0);
  EXPECT_TRUE(std::equal(m_fifo.data() + 384, m_fifo.data() + 3384, input.begin()));
}

TEST_F(ZeAccumulator, SilenceOfWholeFramesLeavesTheInputUntouched) {
  EXPECT_EQ(m_fifo.insertSilence(2 * kFrameBytes), 2 * kFrameBytes);
  auto input = ramp(kFrameBytes + 10);
  EXPECT_TRUE(m_fifo.push(input.data(), input.size(), m_encoder));
  // The two silent frames leave first. The input then starts on a frame boundary, giving a third
  // frame and 10 bytes over.
  ASSERT_EQ(m_encoder.frames.size(), 3u);
  EXPECT_TRUE(std::equal(m_encoder.frames[2].begin(), m_encoder.frames[2].end(), input.begin()));
  EXPECT_EQ(m_fifo.fill(), 10);
}

TEST_F(ZeAccumulator, SilenceIsCutToTheRoomLeft) {
  EXPECT_EQ(m_fifo.insertSilence(kCapacity + 100), kCapacity);
  // The buffer is full by now, so nothing is accepted.
  EXPECT_EQ(m_fifo.insertSilence(1), 0);
}

TEST_F(ZeAccumulator, EncoderErrorCostsOneFrame) {
  ZeLogCapture log;
  m_encoder.failAt = 1;
  auto input = ramp(2 * kFrameBytes);
  EXPECT_TRUE(m_fifo.push(input.data(), input.size(), m_encoder));
  EXPECT_EQ(m_encoder.frames.size(), 2u);
  EXPECT_EQ(log.Count("Failed to Encode Audio Frame.", ZE_LOG_ERROR), 1);

  // Clearing restarts the count that failAt is compared with; otherwise the next frame would be
  // the third and would not fail. The 100 bytes of silence make the push go through the buffer,
  // which logs "Frames" where the direct way logs "Frame".
  m_encoder.frames.clear();
  m_encoder.failAt = 1;
  m_fifo.insertSilence(100);
  EXPECT_TRUE(m_fifo.push(input.data(), kFrameBytes, m_encoder));
  EXPECT_EQ(log.Count("Failed to Encode Audio Frames.", ZE_LOG_ERROR), 1);
}

TEST_F(ZeAccumulator, WriteFailureDropsTheRest) {
  m_encoder.writeFailAt = 1;
  m_fifo.insertSilence(2 * kFrameBytes + 5);
  auto input = ramp(3 * kFrameBytes);
  // After a failed write nothing more is tried: the second silent frame, the 5 bytes and the
  // input's three frames are all dropped, leaving the buffer empty.
  EXPECT_FALSE(m_fifo.push(input.data(), input.size(), m_encoder));
  EXPECT_EQ(m_encoder.frames.size(), 1u);
  EXPECT_EQ(m_fifo.fill(), 0);
}

}  // namespace
