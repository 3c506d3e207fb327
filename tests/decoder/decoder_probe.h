// Test access to a decoder's protected members, and small helpers.
#pragma once

#include <memory>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <gtest/gtest.h>

#include <duvizeziru/core/lifecycle.h>
#include <duvizeziru/core/text.h>
#include <duvizeziru/decoder/decoder.h>

#include "decoder/decoder_inspector.h"
#include "decoder/media_input.h"
#include "decoder/packet_pool.h"
#include "support/log_capture.h"
#include "support/test_paths.h"

inline std::u16string ZeWide(const std::string& utf8) { return ZeUtf8ToUtf16(utf8); }
inline std::string ZeNarrow(const ZeWChar* text) { return text ? ZeUtf16ToUtf8(text) : "<null>"; }

// Opens fixtures like a host does; can make chosen stream decoders fail to
// open (by hiding their codec) to drive the switch's failure path.
class CZeDecoderProbe : public CZeDecoder {
public:
  explicit CZeDecoderProbe(const std::string& utf8Path)
      : CZeDecoder(ZeUtf8ToUtf16(utf8Path).c_str()) {}

  using CZeDecoder::ClearPacketQueue;
  using CZeDecoder::ConvertFileIndexToStreamIndex;
  using CZeDecoder::ConvertStreamIndexToFileIndex;
  using CZeDecoder::EstimateFileLength;
  using CZeDecoder::generateRemainPacket;
  using CZeDecoder::GetStreamCodecContext;
  using CZeDecoder::GetStreamStartTime;
  using CZeDecoder::nextSynWorkExist;
  using CZeDecoder::ReadPacket;
  using CZeDecoder::Seek;
  using CZeDecoder::DecodeAudioFrame;
  using CZeDecoder::audioFrameDataEnough;
  using CZeDecoder::synWorkPos;

  CZeDecoderState& State() { return CZeDecoderInspector::state(*this); }
  AVPacket* AllocPacket() { return State().AllocPacket(); }
  void ReleasePacket(AVPacket* p) { State().ReleasePacket(p); }
  bool IsFlushPacket(const AVPacket* p) { return State().IsFlushPacket(p); }
  CZePacketQueue& PacketQueue(ZeStreamKind kind) { return State().m_kinds[kind].packets; }
  AVPacket*& PendingPacket(ZeStreamKind kind) { return State().m_kinds[kind].pending; }
  bool& AudioPendingReady() { return State().m_kinds[ZE_STREAM_KIND_AUDIO].pendingReady; }
  AVPacket* FlushPacket() { return State().m_flushPacket; }
  CZePacketPool& Pool() { return *State().m_packetPool; }
  AVFormatContext* Format() { return State().m_input->Format(); }
  AVStream* Stream(int f) { return State().m_input->Stream(f); }
  AVCodecContext* Context(int f) { return GetStreamCodecContext(f, nullptr); }
  // Whether the kind's chosen stream has an open decoder (FFmpeg's or built-in).
  bool ChosenDecoderOpen(ZeStreamKind kind) {
    AVCodecContext* c = Context(State().m_kinds[kind].fileIndex);
    return c && (avcodec_is_open(c) || c->opaque);
  }
  // From now on, decoders of these kinds fail to open, at first only for
  // file index failIndex (-1: every stream).
  void FailOpening(int failIndex, bool alsoOthers) {
    m_failIndex = failIndex;
    m_failOthers = alsoOthers;
    m_failing = true;
  }

  // These tests read packets themselves: a stream switch starts no thread.
  bool StartVideoDecoder() override { return true; }
  bool StartAudioDecoder() override { return true; }
  bool StartSubpDecoder() override { return true; }

protected:
  bool SetVideoStreamCodecInfo(AVCodecContext* c) override {
    hideCodecIfFailing(c);
    return CZeDecoder::SetVideoStreamCodecInfo(c);
  }
  bool SetAudioStreamCodecInfo(AVCodecContext* c) override {
    hideCodecIfFailing(c);
    return CZeDecoder::SetAudioStreamCodecInfo(c);
  }

private:
  void hideCodecIfFailing(AVCodecContext* c) {
    if (!m_failing || !c) return;
    if (m_failOthers || c == Context(m_failIndex)) c->codec_id = AV_CODEC_ID_NONE;
  }
  bool m_failing = false;
  bool m_failOthers = false;
  int m_failIndex = -1;
};

// Every decoder test runs with the library started, as hosts do.
class ZeDecoderTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() { ZeInitialiduVizezIru(); }
  std::unique_ptr<CZeDecoderProbe> Open(const std::string& fixture) {
    return std::make_unique<CZeDecoderProbe>(ZeTestDataPath(fixture));
  }
};
