// CZeDecoder: one opened media file, its chosen streams, their decoders, the
// packets read from it and the decoded frames waiting for the host.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <duvizeziru/core/critical_section.h>
#include <duvizeziru/core/event.h>
#include <duvizeziru/core/thread.h>
#include <duvizeziru/core/ze_queue.h>
#include <duvizeziru/decoder/decoder_interface.h>
#include <duvizeziru/decoder/packet_queue.h>
#include <duvizeziru/decoder/stream_details.h>
#include <duvizeziru/frames/audio_frame.h>
#include <duvizeziru/frames/audio_frame_queue.h>
#include <duvizeziru/frames/subtitle_frame.h>
#include <duvizeziru/frames/video_frame_queue.h>

struct AVCodec;
struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct AVSubtitle;
class CZePictureFitter;
class CZePictureRotator;
class CZeAudioThread;
class CZeSubtitleThread;
class CZeMediaInput;
struct ZeCodecTimeBase;
struct ZeVideoClock;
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

// Owner of the decoder's decoded-picture record; frees it with FFmpeg.
struct ZE_EXPORT ZeDecodedPictureDeleter {
  void operator()(AVFrame* frame) const;
};

// Threads: the host calls the public members from its thread(s); the decoder
// adds up to three decoding threads (video on the decoder object itself).
// The destructor stops them and must not run on one of them.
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
  // The next frame as GetNext...Frame lends it (given back the same way),
  // waiting at most timeoutMs: 0 only looks, ZE_INFINITE (-1) waits until a
  // frame comes or the kind ends. Null on time-out, at the end, for a kind
  // with no chosen stream, and at once before StartDecoder. The waiting
  // thread sleeps. Any one host thread per kind.
  CZeVideoFrame* WaitNextVideoFrame(int timeoutMs);
  CZeAudioFrame* WaitNextAudioFrame(int timeoutMs);
  CZeSubtitleFrame* WaitNextSubtitleFrame(int timeoutMs);
  // True when no frame of the kind will come any more: its stream ended and
  // every frame was taken (or no stream of the kind is chosen). A seek makes
  // it false again until the new end. Any thread.
  bool IsVideoFinished();
  bool IsAudioFinished();
  bool IsSubtitleFinished();

  // Locks, in this order: the three publish locks, the video, audio and
  // subtitle frame-queue locks, the packet lock. Takes no codec lock.
  bool SeekMediaFile(long long t) override;
  bool StartDecoder() override;

  // Whether the container marks the kind's stream number index (counted as
  // its Get...StreamName counts) as the default of its kind. False for an
  // index with no stream.
  bool IsStreamDefault(ZeStreamKind kind, int index);
  // Whether the kind's stream number index delivers a packet, and FFmpeg
  // found the stream's parameters (a track whose packets tell no sample rate
  // or channels holds nothing). The first call reads the file through a
  // reader of its own (this decoder's position and threads are untouched)
  // until every video and audio stream has shown a packet, or 64 MiB; a
  // subtitle stream whose first packet comes later counts as empty. The
  // answer is kept. Any thread; false for an index with no stream.
  bool StreamHasPackets(ZeStreamKind kind, int index);
  // The details of the kind's stream number index (counted as its
  // Get...StreamName counts) into *details; false, leaving it alone, for an
  // index with no stream. Reads only what opening found; any thread.
  bool GetStreamDetails(ZeStreamKind kind, int index, ZeStreamDetails* details);
  // Where decoded times count from, in 100 ns of the file's own clock: the
  // earliest start of the chosen video and audio streams; 0 when unknown.
  // The lengths above count from the file's zero: a length less this origin
  // is how long the decoded streams last.
  long long GetTimeOrigin();

protected:
  // Every field at its initial value; opens nothing.
  CZeDecoder();

  // File length from the size and bit rates, 100 ns units; 0 when there is
  // no bit rate to divide by.
  virtual long long EstimateFileLength();
  // 0, -1 or 4 (see getLastError). An empty path, or one whose UTF-8 form
  // is beyond the system's path limit, is refused with -1.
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
  // Called when an SPU packet sets a colour map. Decoders that know a DVD
  // title's colour table override it and write AYUV palettes; by default the
  // palettes FFmpeg built from the stream's own palette become AYUV.
  virtual void getSubtitlePallete(AVSubtitle* subtitle, void* streamData, int* colormap);
  // Reads one packet and files it in its kind's queue: 0 video, 1 audio,
  // 2 subtitle, 3 a packet of no chosen stream (released), -1 end or error.
  virtual int ReadPacket();
  // The file's next packet into p; true on success.
  virtual bool GetPacket(AVPacket* p);
  // Stops the decoding threads and closes the three decoders.
  virtual void ExitDecodeThread();
  // Decodes one picture on the calling thread into a video slot and copies
  // it as the thumbnail. Not used by the library; only for a decoder whose
  // video thread is not running.
  virtual void initThumbnailFrame();
  virtual int AudioExcute(void* arg);
  virtual int SubtitleExcute(void* arg);

  // --- video decoding (the video thread, or a caller of initThumbnailFrame) ---
  // 0 the frame holds a new picture; 1 the stream ended or the video exit
  // flag is set; negative a packet failed to decode (that packet is dropped).
  virtual int DecodeVideoFrame(CZeVideoFrame* frame);
  // One packet under the video codec lock: 0 a picture, 1 none yet,
  // negative an error. keep is set when p still holds bytes to offer again.
  virtual int DecodeVideoFrame(CZeVideoFrame* frame, AVPacket* p, bool& keep);
  // Feeds a picture timestamp (100 ns) to the frame duration measurement.
  void detectedFrameDuratiom(long long t);
  // t moved to within [last + d/5, last + 5d] of the last corrected one.
  long long checkPtsCorrect(long long t);

  // --- audio decoding (the audio thread) ---
  // As DecodeVideoFrame: 0 samples, 1 end or exit, negative an error.
  virtual int DecodeAudioFrame(CZeAudioFrame* frame);
  // One packet under the audio codec lock: 0 samples, 1 none, 2 p holds
  // less than a whole frame (keep set, nothing decoded), negative an error.
  virtual int DecodeAudioFrame(CZeAudioFrame* frame, AVPacket* p, bool& keep, bool last);
  // Whether p holds a whole frame of codecId (FFmpeg's codec id); need gets
  // the byte count the check computed.
  bool audioFrameDataEnough(AVPacket* p, int codecId, int& need);

  // --- subtitle decoding (the subtitle thread) ---
  // 0 a subtitle in the frame; 2 stop (exit or end of file); negative a
  // packet failed to decode.
  virtual int DecodeSubtitleFrame(CZeSubtitleFrame* frame);
  // One packet under the subtitle codec lock: 0 a subtitle, 1 none,
  // negative an error; remaining is set when part of p is left.
  virtual int DecodeSubtitleFrame(CZeSubtitleFrame* frame, AVPacket* p, bool& remaining);
  // The DVD colour map (four palette indexes) of an SPU packet; false when
  // the packet sets none.
  bool getSubtitleColormap(const AVPacket* packet, int* colormap);
  // Every palette of a bitmap subtitle from ARGB to AYUV, in place.
  void changeRGBPalToYUVPal(AVSubtitle* subtitle);

  // Start or stop a kind's decoding thread; a successful stream switch
  // starts its kind, turning a kind off stops its thread. Always true.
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

  friend class CZeAudioThread;
  friend class CZeSubtitleThread;

  // --- state shared with the decoding paths ---
  std::unique_ptr<CZeMediaInput> m_input;
  CZePacketQueue m_packetQueues[ZE_STREAM_KIND_COUNT];
  // Set while a kind's full queue turns its packets away, so that is logged
  // once per spell. Guarded by the packet lock.
  bool m_packetsTurnedAway[ZE_STREAM_KIND_COUNT] = {};
  std::unique_ptr<CZePacketPool> m_packetPool;
  AVPacket* m_flushPacket = nullptr;
  std::atomic<bool> m_exitFlags[ZE_STREAM_KIND_COUNT] = {};
  CZeEvent m_wakeEvents[ZE_STREAM_KIND_COUNT];
  CZeEvent m_packetArrivalEvent;
  AVPacket* m_pendingPackets[ZE_STREAM_KIND_COUNT] = {};
  bool m_audioPendingReady = false;
  long long m_lastAudioTimestamp = ZE_NOPTS_VALUE;
  long long m_audioBytePosition = 0;
  // Video timing: last, last corrected and first timestamps, timed frame
  // count, detected frame duration. Video thread only (and the seek).
  std::unique_ptr<ZeVideoClock> m_videoClock;
  CZeCriticalSection m_packetLock;
  CZeVideoFrameQueue m_videoFrameQueue{16};
  CZeAudioFrameQueue m_audioFrameQueue{32};
  CZeSubtitleFrameQueue m_subtitleFrameQueue{16};
  std::atomic<bool> m_endFlags[ZE_STREAM_KIND_COUNT] = {};
  CZeAudioThread* m_audioThread = nullptr;
  CZeSubtitleThread* m_subtitleThread = nullptr;
  int m_lastError = -1;
  std::u16string m_filePath;
  ZeChosenStream m_streams[ZE_STREAM_KIND_COUNT];
  int m_unknownStreamCount = 0;
  std::unique_ptr<CZeVideoFrame> m_thumbnail;
  // The thumbnail once complete; what the host reads.
  std::atomic<CZeVideoFrame*> m_thumbnailShown{nullptr};
  CZeEvent m_thumbnailEvent;
  // The video decoder's output picture; owned, reused for every picture.
  std::unique_ptr<AVFrame, ZeDecodedPictureDeleter> m_decodedPicture;
  // The same for FFmpeg's audio decoders (audio thread only).
  std::unique_ptr<AVFrame, ZeDecodedPictureDeleter> m_decodedAudio;
  // Brings pictures the frames cannot hold (too large, or in a format
  // without a library number) to what they can; made on first need.
  std::unique_ptr<CZePictureFitter> m_pictureFitter;
  // Turns pictures of streams stored sideways or upside down upright; made
  // on first need.
  std::unique_ptr<CZePictureRotator> m_pictureRotator;
  // Set by a seek, cleared by the kind's thread when it meets the flush
  // packet: until then what it decodes belongs before the seek.
  std::atomic<bool> m_seekPending[ZE_STREAM_KIND_COUNT] = {};
  // Held by a thread from that check to the publishing of its frame, and by
  // a seek around the whole of it, so that no frame decoded before the seek
  // is published after it. Taken before the kind's frame-queue lock.
  CZeCriticalSection m_publishLocks[ZE_STREAM_KIND_COUNT];
  // Set by a thread after each frame it publishes and when it ends: a host
  // waiting for a frame learns at once that none will come.
  CZeEvent m_frameReadyEvents[ZE_STREAM_KIND_COUNT];
  // The time of the last seek, applied by the audio thread at its flush.
  std::atomic<long long> m_seekTime{0};

private:
  bool openInput(const char* pathBytes);
  void chooseStreamsBackwards();
  // The kind's virtual Set...StreamCodecInfo.
  bool openKindDecoder(ZeStreamKind kind, AVCodecContext* c);
  bool setStreamCodecInfo(ZeStreamKind kind, AVCodecContext* c);
  bool openWithFFmpeg(ZeStreamKind kind, int fileIndex, AVCodecContext* c);
  void closeStreamDecoder(ZeStreamKind kind);
  void closeAllDecoders();
  bool setStreamIndex(ZeStreamKind kind, int index);
  void restoreAfterFailedSwitch(ZeStreamKind kind, int previous);
  // A negative index: no thread, no decoder, no packets for the kind.
  bool turnKindOff(ZeStreamKind kind);
  void stopKindDecoder(ZeStreamKind kind);
  // Drops what was read for a kind just turned off, its thread stopped.
  void dropKindPackets(ZeStreamKind kind);
  // Files p in its kind's queue, or releases it when the queue is full.
  void filePacket(ZeStreamKind kind, AVPacket* p);
  void chooseFileIndex(ZeStreamKind kind, int fileIndex);
  void setDiscardAll(int fileIndex, bool discardAll);
  bool startKind(ZeStreamKind kind);
  const ZeWChar* streamName(ZeStreamKind kind, int index);
  AVCodecContext* chosenContext(ZeStreamKind kind);
  // The video context's time base by the frame-rate rule; false without one.
  bool videoCodecTimeBase(ZeCodecTimeBase* tb);
  // Clockwise quarter turns (0, 90, 180 or 270 degrees) that bring the
  // chosen video stream's pictures upright, from its display matrix.
  int videoUprightTurn();
  long long streamLength(ZeStreamKind kind);
  long long streamTimeStamp(ZeStreamKind kind, long long t);
  // The file's time origin for the streams chosen now (100 ns): the earliest
  // start of the chosen video and audio streams. ZE_NOPTS_VALUE when unknown.
  long long timeOrigin();
  // A time in the kind's stream time base, counted from the time origin.
  long long sinceTimeOrigin(ZeStreamKind kind, long long ticks);
  double streamTimebase(ZeStreamKind kind);

  // The decoding threads' shared loop, delivery and start rules.
  void runDecodeLoop(ZeStreamKind kind);
  int decodeIntoSlot(ZeStreamKind kind, CZeSemaObject* slot);
  void publishSlot(ZeStreamKind kind, CZeSemaObject* slot);
  void makeThumbnail(const CZeVideoFrame& decoded);
  CZeCriticalQueue& frameQueue(ZeStreamKind kind);
  // timeoutMs as WaitNext...Frame.
  CZeSemaObject* nextReadyFrame(ZeStreamKind kind, int timeoutMs);
  bool kindThreadRunning(ZeStreamKind kind);
  bool kindFinished(ZeStreamKind kind);
  bool streamChosen(ZeStreamKind kind);
  void stopKindThread(ZeStreamKind kind);
  // The next packet of the kind's queue; null when empty.
  AVPacket* takeQueuedPacket(ZeStreamKind kind);
  // Drops the kind's pending packet (its own thread only).
  void dropPendingPacket(ZeStreamKind kind);
  // A packet of a stream no longer chosen: never decoded.
  bool isStalePacket(ZeStreamKind kind, const AVPacket* p);
  // Video helpers.
  int videoFromQueueOrFile(CZeVideoFrame* frame, bool* final);
  int drainVideo(CZeVideoFrame* frame);
  int decodeVideoPacket(AVCodecContext* c, AVPacket* p, int* got);
  long long repairVideoTimestamp(AVFrame* picture);
  long long untimedVideoTimestamp();
  bool copyPicture(CZeVideoFrame* frame, AVCodecContext* c);
  // Audio helpers.
  int decodeAudioPacket(AVCodecContext* c, CZeAudioFrame* frame, AVPacket* p, int* produced,
                        int* channels, long long* packetPts);
  int audioFromQueueOrFile(CZeAudioFrame* frame, bool* final);
  void restartAudioTiming();
  // Reads packets until one of the kind's is queued (1) or the file ends
  // (-1); 0 when the exit flag stops it.
  int readUntilQueued(ZeStreamKind kind);
  int audioAtEndOfFile(CZeAudioFrame* frame);
  void joinPendingAudio(AVPacket* q);
  long long audioTimestamp(long long packetPts, int produced, long long bytesPerSecond);
  // Subtitle helpers.
  int decodeSubtitlePacket(AVCodecContext* c, CZeSubtitleFrame* frame, AVPacket* p, int* got);
  void stampSubtitle(AVSubtitle* subtitle, const AVPacket* p);

  std::u16string m_fileName;
  // File indexes of the streams with packets, filled once on request.
  std::once_flag m_packetScanOnce;
  std::vector<bool> m_streamsWithPackets;
};
