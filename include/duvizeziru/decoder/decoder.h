// CZeDecoder: one opened media file, its chosen streams, their decoders, the
// packets read from it and the decoded frames waiting for the host.
#pragma once

#include <atomic>
#include <memory>

#include <duvizeziru/core/critical_section.h>
#include <duvizeziru/core/event.h>
#include <duvizeziru/core/thread.h>
#include <duvizeziru/core/ze_queue.h>
#include <duvizeziru/decoder/decoder_interface.h>
#include <duvizeziru/frames/audio_frame.h>
#include <duvizeziru/frames/audio_frame_queue.h>
#include <duvizeziru/frames/subtitle_frame.h>
#include <duvizeziru/frames/video_frame_queue.h>

struct AVCodec;
struct AVCodecContext;
struct AVPacket;
struct AVSubtitle;
class CZeAudioThread;
class CZeSubtitleThread;
class CZeMediaInput;
struct ZeCodecTimeBase;
class CZePacketPool;

// The three kinds of stream a decoder chooses; indexes the per-kind members.
enum ZeStreamKind {
  ZE_STREAM_KIND_VIDEO = 0,
  ZE_STREAM_KIND_AUDIO = 1,
  ZE_STREAM_KIND_SUBTITLE = 2,
  ZE_STREAM_KIND_COUNT = 3,
};

// What a decoder keeps for the chosen stream of one kind.
struct ZeChosenStream {
  // File index of the chosen stream, -1 for none. Written under the kind's
  // codec lock, read by the packet reader on any decoding thread.
  std::atomic<int> fileIndex{-1};
  // File index whose decoder is open for this kind, -1 for none. It differs
  // from fileIndex only inside a stream switch. Guarded by the global lock.
  int openFileIndex = -1;
  int count = 0;
  // FFmpeg's decoder for the chosen stream; null for the built-in decoders.
  const AVCodec* codec = nullptr;
  // Held while the stream is switched or one of its packets is decoded.
  CZeCriticalSection codecLock;
};

class ZE_EXPORT CZeDecoder : public IZeDecoderInterface, private CZeThread {
public:
  // Opens path (UTF-16) and chooses the last video and audio streams whose
  // decoders open; getLastError() tells the outcome. Starts no thread.
  explicit CZeDecoder(const ZeWChar* path);
  // Must not run on one of the decoder's own threads.
  ~CZeDecoder() override;
  CZeDecoder(const CZeDecoder&) = delete;
  CZeDecoder& operator=(const CZeDecoder&) = delete;

  // 0 opened; -1 not opened or no usable stream; 4 stream information unreadable.
  unsigned int getLastError() const { return static_cast<unsigned int>(m_lastError); }

  int GetVideoStreamCount() override;
  const ZeWChar* GetVideoStreamName(int index) override;
  int GetAudioStreamCount() override;
  const ZeWChar* GetAudioStreamName(int index) override;
  int GetSubtitleStreamCount() override;
  const ZeWChar* GetSubtitleStreamName(int index) override;
  int GetUnknownStreamCount() override;
  int GetVideoStreamFileIndex() override;
  int GetAudioStreamFileIndex() override;
  int GetSubtitleStreamFileIndex() override;
  int GetVideoStreamIndex() override;
  int GetAudioStreamIndex() override;
  int GetSubtitleStreamIndex() override;
  bool SetVideoStreamIndex(int index) override;
  bool SetAudioStreamIndex(int index) override;
  bool SetSubtitleStreamIndex(int index) override;
  bool VideoStreamValidate() override;
  bool AudioStreamValidate() override;
  bool SubtitleStreamValidate() override;
  double GetVideoTimebase() override;
  double GetAudioTimebase() override;
  double GetSubtitleTimebase() override;
  long long GetVideoTimeStamp(long long t) override;
  long long GetAudioTimeStamp(long long t) override;
  long long GetSubtitleTimeStamp(long long t) override;
  const ZeWChar* GetVideoCodecName() override;
  int GetVideoCodecWidth() override;
  int GetVideoCodecHeight() override;
  int GetVideoDisplayWidth() override;
  int GetVideoDisplayHeight() override;
  bool IsinterlaceEncoded() override;
  double GetVideoFrameRate() override;
  long long GetVideoFrameDuration() override;
  int GetVideoFrameDen() override;
  int GetVideoFrameNum() override;
  int GetVideoBitrate() override;
  long long GetVideoLength() override;
  const ZeWChar* GetAudioCodecName() override;
  int GetAudioSampleRate() override;
  int GetAudioSampleChannel() override;
  ZeSampleFormat GetAudioSampleFormat() override;
  int GetAudioBitrate() override;
  int GetAudioBytesPerSec() override;
  long long GetAudioLength() override;
  const ZeWChar* GetSubtitleCodecName() override;
  const ZeWChar* GetFilePath() override;
  const ZeWChar* GetFileName() override;
  long long GetFileLength() override;
  long long GetFileSize() override;
  bool IsvalidateMediaFile() override;
  bool IsDVD() override;
  IZeDecoderInterface* Clone() override;
  const ZeWChar* getDecoderDescri() override;
  CZeVideoFrame* getThumbnailFrame() override;
  CZeVideoFrame* GetNextVideoFrame() override;
  CZeAudioFrame* GetNextAudioFrame() override;
  CZeSubtitleFrame* GetNextSubtitleFrame() override;
  bool SeekMediaFile(long long t) override;
  bool StartDecoder() override;

protected:
  // Every field at its initial value; opens nothing.
  CZeDecoder();

  // File length from the size and bit rates, 100 ns units; 0 when there is
  // no bit rate to divide by.
  virtual long long EstimateFileLength();
  // 0, -1 or 4 (see getLastError). Paths of 260 units or more, or whose
  // UTF-8 form exceeds 259 bytes, are refused with -1.
  virtual int InitializeDecoder(const ZeWChar* path);
  // Makes c, one of this decoder's stream contexts, the kind's open decoder,
  // closing the one open before. Built-in decoders take MPEG-2 video, AC-3,
  // DTS and plain text; FFmpeg takes the rest. Runs under the global lock.
  virtual bool SetVideoStreamCodecInfo(AVCodecContext* c);
  virtual bool SetAudioStreamCodecInfo(AVCodecContext* c);
  virtual bool SetSubtitleStreamCodecInfo(AVCodecContext* c);
  // kind is FFmpeg's media type (0 video, 1 audio, 3 subtitle). -1 for an
  // index with no stream.
  virtual int ConvertStreamIndexToFileIndex(int n, int kind);
  virtual int ConvertFileIndexToStreamIndex(int f, int kind);
  // In the stream's time base; ZE_NOPTS_VALUE when unknown or no such stream.
  virtual long long GetStreamStartTime(int f);
  // The stream's current codec context, owned by the decoder (a closed
  // decoder's context is replaced by a fresh one). Null for an index with no
  // stream. streamData is ignored.
  virtual AVCodecContext* GetStreamCodecContext(int f, void* streamData);
  virtual void flushVideoContext();
  virtual void flushAudioContext();
  virtual void flushSubpContext();
  // Moves the demuxer to t (100 ns units); the caller holds the packet lock.
  virtual bool Seek(long long t);
  // Hook for decoders that know a DVD title's colour table; does nothing.
  virtual void getSubtitlePallete(AVSubtitle* subtitle, void* streamData, int* colormap);
  // Reads one packet and files it in its kind's queue: 0 video, 1 audio,
  // 2 subtitle, 3 a packet of no chosen stream (released), -1 end or error.
  virtual int ReadPacket();
  // The file's next packet into p; true on success.
  virtual bool GetPacket(AVPacket* p);
  // Stops the decoding threads and closes the three decoders.
  virtual void ExitDecodeThread();
  virtual void initThumbnailFrame();
  virtual int AudioExcute(void* arg);
  virtual int SubtitleExcute(void* arg);

  // Start or stop a kind's decoding thread; a successful stream switch
  // starts its kind, turning subtitles off stops theirs. Always true.
  virtual bool StartVideoDecoder();
  virtual bool StartAudioDecoder();
  virtual bool StartSubpDecoder();
  virtual void StopSubpDecoder();

  // Empties the three packet queues, releasing every packet but the flush
  // packet. Pending packets stay.
  void ClearPacketQueue();
  // Drops the first n bytes of p's payload when 0 < n < size; always true.
  bool generateRemainPacket(AVPacket* p, int n);
  // Offset of the first big-endian 16-bit word w in p's payload, -1 when
  // absent, 0 for a null p.
  int synWorkPos(unsigned int w, AVPacket* p);
  // Whether w occurs in p's payload at offset 4 or later.
  bool nextSynWorkExist(unsigned int w, AVPacket* p);
  // A packet of the pool, blank; null when memory runs out.
  AVPacket* AllocPacket();
  // Frees p's payload and returns p to the pool; null and the flush packet
  // are ignored.
  void ReleasePacket(AVPacket* p);
  // The marker queued after a seek; recognised by its payload pointer.
  bool IsFlushPacket(const AVPacket* p) const;

  void Execute(void* arg) override;

  // --- state shared with the decoding paths ---
  std::unique_ptr<CZeMediaInput> m_input;
  CZeQueue m_packetQueues[ZE_STREAM_KIND_COUNT];
  std::unique_ptr<CZePacketPool> m_packetPool;
  AVPacket* m_flushPacket = nullptr;
  std::atomic<bool> m_exitFlags[ZE_STREAM_KIND_COUNT] = {};
  CZeEvent m_wakeEvents[ZE_STREAM_KIND_COUNT];
  CZeEvent m_packetArrivalEvent;
  AVPacket* m_pendingPackets[ZE_STREAM_KIND_COUNT] = {};
  bool m_audioPendingReady = false;
  long long m_lastAudioTimestamp = ZE_NOPTS_VALUE;
  long long m_audioBytePosition = 0;
  long long m_lastVideoTimestamp = ZE_NOPTS_VALUE;
  long long m_lastCorrectedVideoTimestamp = ZE_NOPTS_VALUE;
  long long m_firstVideoTimestamp = ZE_NOPTS_VALUE;
  long long m_timedFrameCount = 0;
  long long m_detectedFrameDuration = ZE_NOPTS_VALUE;
  CZeCriticalSection m_packetLock;
  CZeVideoFrameQueue m_videoFrameQueue{16};
  CZeAudioFrameQueue m_audioFrameQueue{32};
  CZeSubtitleFrameQueue m_subtitleFrameQueue{16};
  std::atomic<bool> m_endFlags[ZE_STREAM_KIND_COUNT] = {};
  CZeAudioThread* m_audioThread = nullptr;
  CZeSubtitleThread* m_subtitleThread = nullptr;
  int m_lastError = -1;
  ZeWChar m_filePath[ZE_MAX_PATH] = {};
  ZeChosenStream m_streams[ZE_STREAM_KIND_COUNT];
  int m_unknownStreamCount = 0;
  ZeWChar m_audioCodecName[ZE_MAX_PATH] = {};
  std::unique_ptr<CZeVideoFrame> m_thumbnail;
  CZeEvent m_thumbnailEvent;

private:
  bool openInput(const char* utf8Path);
  void chooseStreamsBackwards();
  // The kind's virtual Set...StreamCodecInfo.
  bool openKindDecoder(ZeStreamKind kind, AVCodecContext* c);
  bool setStreamCodecInfo(ZeStreamKind kind, AVCodecContext* c);
  bool openWithFFmpeg(ZeStreamKind kind, int fileIndex, AVCodecContext* c);
  void closeStreamDecoder(ZeStreamKind kind);
  void closeAllDecoders();
  bool setStreamIndex(ZeStreamKind kind, int index);
  void restoreAfterFailedSwitch(ZeStreamKind kind, int previous);
  void chooseFileIndex(ZeStreamKind kind, int fileIndex);
  void setDiscardAll(int fileIndex, bool discardAll);
  bool startKind(ZeStreamKind kind);
  const ZeWChar* streamName(ZeStreamKind kind, int index);
  AVCodecContext* chosenContext(ZeStreamKind kind);
  // The video context's time base by the frame-rate rule; false without one.
  bool videoCodecTimeBase(ZeCodecTimeBase* tb);
  long long streamLength(ZeStreamKind kind);
  long long streamTimeStamp(ZeStreamKind kind, long long t);
  double streamTimebase(ZeStreamKind kind);

  ZeWChar m_fileName[ZE_MAX_PATH] = {};
};
