// Everything one CZeMuxer holds. The setup, the three write paths and the
// finishing live in separate files; this is what they share.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <duvizeziru/core/critical_section.h>
#include <duvizeziru/core/sample_format.h>
#include <duvizeziru/muxer/output_tags.h>

#include "core/av_ptr.h"
#include "muxer/audio_accumulator.h"
#include "muxer/audio_encode_frame.h"
#include "muxer/encode_adapter.h"
#include "muxer/encoder_settings.h"
#include "muxer/mux_stream.h"
#include "muxer/muxer_imp.h"
#include "muxer/subtitle_copy.h"
#include "muxer/text_subtitle_events.h"
#include "muxer/video_encode_frame.h"

class CZeMuxerContext;
class CZeEncodecContext;
class CZeVideoFrame;
class CZeAudioFrame;
class CZeSubtitleFrame;
class CZeCodecParameters;
class CZeCodedPacket;
struct ZeStreamCopies;

// Per-stream state beyond the stream record: the options the encoder is
// opened with and whether it was opened.
struct ZeMuxStreamSetup {
  ZeMuxStream* stream = nullptr;
  ZeMuxStreamKind kind = ZE_MUX_STREAM_VIDEO;
  int legacyCodecId = 0;  // for the messages
  ZeDictionaryPtr options;
  bool opened = false;
  bool copied = false;  // written from packets as they come, without an encoder
};

class CZeMuxerState : public CZeObject, private IZePacketSink, private IZeAudioFrameEncoder {
public:
  CZeMuxerState();
  ~CZeMuxerState() override;
  CZeMuxerState(const CZeMuxerState&) = delete;
  CZeMuxerState& operator=(const CZeMuxerState&) = delete;

  // The constructor's steps (muxer_setup.cpp).
  // subtitleHeader: the ASS styles header text subtitle encoders start
  // from; empty for the default style.
  void construct(const ZeWChar* path, CZeMuxerContext* context, const ZeEncoderTuning& tuning,
                 const ZeOutputTags& tags, const ZeStreamCopies& copies,
                 const std::string& subtitleHeader);
  bool isOK() const { return m_muxerOK; }
  int encoderError() const;

  int writeVideoFrame(CZeVideoFrame* frame);        // muxer_video.cpp
  int writeAudioFrame(CZeAudioFrame* frame);        // muxer_audio.cpp
  int writeSubtitle(AVSubtitle* record);            // muxer_subtitle.cpp
  int writeCodedPacket(ZeMuxStreamKind kind, CZeCodedPacket& packet, int64_t shift);  // muxer_packet_copy.cpp
  bool finish();                                    // muxer_finish.cpp

  // Read access for the muxer's own tests.
  const AVFormatContext* formatContext() const { return m_formatContext.get(); }
  const AVCodecContext* encoder(ZeMuxStreamKind kind) const;
  const AVStream* avStream(ZeMuxStreamKind kind) const;
  int audioFrameSize() const { return m_audioFrameSize; }
  const CZeAudioAccumulator& accumulator() const { return m_accumulator; }
  int64_t audioEncodeTime() const { return m_audioEncodeTime; }
  int64_t audioSamplesSent() const { return m_audioSamplesSent; }
  ZeSampleFormat audioWorkFormat() const { return m_audioWorkFormat; }
  // Pictures copied into the encoder's own buffers (the rest went by reference).
  long long videoPictureCopies() const { return m_encodePicture.copies(); }
  const void* resampler() const { return m_resampler; }
  // The output path, UTF-8, for the log lines of this muxer's calls; null
  // before it is known.
  const char* pathForMessages() const {
    return m_pathUtf8.empty() ? nullptr : m_pathUtf8.c_str();
  }

private:
  // Setup (muxer_setup.cpp).
  // Logs the first chosen value out of its encoder's range.
  bool settingsInRange(CZeMuxerContext* context);
  bool chooseContainer(CZeMuxerContext* context);
  ZeMuxStream* addStream(CZeEncodecContext* codec);
  void addStreamOfKind(CZeEncodecContext* codec, ZeMuxStreamKind kind, CZeMuxerContext* context);
  // A stream holding a copy of parameters, for writeCodedPacket (muxer_packet_copy.cpp).
  // False (logged) when the container cannot take it.
  bool addCopiedStream(ZeMuxStreamKind kind, const CZeCodecParameters& parameters);
  void applyDiscPixelAspect(ZeMuxStream* stream, CZeEncodecContext* codec, CZeMuxerContext* context);
  bool openStreamCodec(ZeMuxStreamSetup& setup);
  bool prepareAudioEncoder(ZeMuxStreamSetup& setup, const AVCodec* codec);
  bool setUpAudioBuffers(AVCodecContext* encoder);
  bool openOutput();
  ZeMuxStreamSetup* setupOf(ZeMuxStreamKind kind);
  const ZeMuxStreamSetup* setupOf(ZeMuxStreamKind kind) const;

  // Writing (muxer_write.cpp).
  int writeStreamPacket(ZeMuxStream& stream, AVPacket* packet) override;
  ZeEncodeStatus encodeAudioFrame(const uint8_t* frame) override;
  int muxerIdForMessages() const;

  // Video conversion (muxer_video.cpp).
  enum class EncoderFit { Failed, AlreadyFits, Refitted };
  // Refitted: the frame now holds a picture made during this call, which no
  // host has pointers into yet.
  EncoderFit fitFrameToEncoder(CZeVideoFrame* frame, const AVCodecContext* encoder);

  // Audio (muxer_audio.cpp).
  bool resampleToEncoder(CZeAudioFrame* frame, const AVCodecContext* encoder);
  void keepTimelineContinuous(int64_t frameTime);
  int64_t audioBytesPerSecond() const;

  // Text subtitles (muxer_text_subtitle.cpp).
  bool isTextSubtitleStream() const;
  bool setTextSubtitleHeader(AVCodecContext* encoder);
  int writeTextSubtitle(const AVSubtitle& record);
  bool writeTextGroup(const ZeTextEventGroup& group);
  bool flushTextSubtitles();
  bool writeShownTextUntil(int64_t limit);
  void warnTextOnce(const char* message);

  // Finishing (muxer_finish.cpp).
  bool flushAudio();
  bool drainVideo();
  void closeEncoders();
  void removeRefusedOutput();

  int m_muxerId = -1;
  std::u16string m_path;
  std::string m_pathUtf8;
  ZeOutputContextPtr m_formatContext;
  std::unique_ptr<CZeMuxerImp> m_muxerImp;
  std::vector<std::unique_ptr<ZeMuxStream>> m_ownedStreams;
  ZeMuxStreamSetup m_setups[3];
  ZeDictionaryPtr m_containerOptions;
  ZeContainerTraits m_traits;
  ZeEncoderTuning m_videoTuning;
  bool m_muxerOK = false;
  // This muxer made the output file (it did not exist before).
  bool m_createdOutput = false;
  bool m_finished = false;
  bool m_finishResult = false;
  bool m_writeFailed = false;

  CZeEncodeAdapter m_videoAdapter;
  CZeVideoEncodeFrame m_encodePicture;
  int m_videoFrameCount = 0;

  CZeEncodeAdapter m_audioAdapter;
  CZeAudioEncodeFrame m_audioFrame;
  CZeAudioAccumulator m_accumulator;
  int m_audioFrameSize = 0;
  int m_audioBytesPerSample = 0;
  int m_audioChannels = 0;
  ZeSampleFormat m_audioWorkFormat = ZE_SAMPLE_FMT_NONE;
  int64_t m_audioEncodeTime = 0;
  int64_t m_audioSamplesSent = 0;
  void* m_resampler = nullptr;

  ZeAvBufferPtr m_subpOutBuffer;
  CZeSubtitleEncodeCopy m_subtitleCopy;
  ZePacketPtr m_subpPacket;
  std::string m_subtitleHeader;
  // The events an MP4 text track shows from m_shownFrom on, waiting for the
  // next change (an event that starts or ends) to become one sample.
  std::vector<ZeShownTextEvent> m_shownText;
  int64_t m_shownFrom = 0;
  ZeTextEventGroup m_shownSample;
  ZeTextEventGroup m_readText;
  int64_t m_lastTextStart = INT64_MIN;
  std::vector<uint8_t> m_textOutBuffer;
  bool m_textWarned = false;

  CZeCriticalSection m_writeLock;
};
