// Everything one CZeDecoder holds. Opening, reading, the three decoding
// paths, the threads and the media information live in separate files;
// this is what they share.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <duvizeziru/core/critical_section.h>
#include <duvizeziru/core/event.h>
#include <duvizeziru/core/thread.h>
#include <duvizeziru/core/types.h>
#include <duvizeziru/decoder/decoder.h>
#include <duvizeziru/decoder/packet_queue.h>
#include <duvizeziru/frames/audio_frame.h>
#include <duvizeziru/frames/audio_frame_queue.h>
#include <duvizeziru/frames/subtitle_frame.h>
#include <duvizeziru/frames/video_frame_queue.h>

#include "core/av_ptr.h"
#include "decoder/packet_step.h"

class CZeCriticalQueue;
class CZeMediaInput;
class CZePacketPool;
class CZePictureFitter;
class CZePictureRotator;
class CZeSemaObject;
struct ZeCodecTimeBase;
struct ZeSubtitleStyles;
struct ZeVideoClock;

// What a decoder keeps for one kind of stream: the chosen stream and its
// decoder, the packets read for it, its decoding thread and what tells that
// thread and the host where the other stands.
struct ZeDecoderKindState {
  // File index of the chosen stream, -1 for none. Written under codecLock,
  // read by the packet reader on any decoding thread.
  std::atomic<int> fileIndex{-1};
  // File index whose decoder is open for this kind, -1 for none. It differs
  // from fileIndex only inside a stream switch. Guarded by the global lock.
  int openFileIndex = -1;
  // Streams of the kind in the file.
  int count = 0;
  // FFmpeg's decoder for the chosen stream; null for the built-in decoders.
  const AVCodec* codec = nullptr;
  // Held while the stream is switched or one of its packets is decoded.
  CZeCriticalSection codecLock;

  // Packets read for the kind's thread.
  CZePacketQueue packets;
  // Set while the full queue turns packets away, so that is logged once
  // per spell. Guarded by the packet lock.
  bool packetsTurnedAway = false;
  // Set when the reader met a packet of the kind with the queue full, and
  // cleared once it files a packet of another kind or a seek empties the
  // queues: until then nothing of the other kinds is read, so a host
  // waiting for them must take this kind's frames first.
  std::atomic<bool> holdsUpReader{false};
  // A packet kept between two decode calls (the kind's thread only).
  AVPacket* pending = nullptr;
  // Whether pending may be decoded again as it is; false while it holds less
  // than a whole frame and waits for the next packet (the kind's thread only).
  bool pendingReady = false;
  // Set once the chosen stream can bring no more packets: a still picture
  // attached to the file (an album cover) comes once, as the file's first
  // packet. The kind's thread then ends instead of reading the rest of the
  // file for packets that never come, filling the other kinds' queues past
  // their bounds. Cleared by a seek (which brings the picture again) and a
  // stream switch.
  std::atomic<bool> inputEnded{false};

  // The decoded frames the host takes: one of the state's typed queues.
  CZeCriticalQueue* frames = nullptr;
  // The audio and subtitle threads; the video thread is the decoder itself.
  std::unique_ptr<CZeThread> thread;
  // Tells the thread to stop.
  std::atomic<bool> exit{false};
  // Set by the thread when its stream ended, cleared when it is woken.
  std::atomic<bool> ended{false};
  // Set when the thread could not be started, cleared when it is: nothing
  // will decode the kind, so the host's waits end at once and the kind
  // reports finished.
  std::atomic<bool> startFailed{false};
  // Set by the thread when a frame for the host could not be made (memory
  // ran out): the kind ended early, and what came before is all there is.
  // Cleared when a frame is published again (after a seek).
  std::atomic<bool> outOfMemory{false};
  // Wakes the thread where it sleeps after the end or on a seek.
  CZeEvent wake;
  // Set by a seek, cleared by the thread when it meets the flush packet:
  // until then what it decodes belongs before the seek.
  std::atomic<bool> seekPending{false};
  // The host takes the kind's packets undecoded: no thread decodes them.
  bool passedThrough = false;
  // Held by the thread from that check to the publishing of its frame, and
  // by a seek around the whole of it, so that no frame decoded before the
  // seek is published after it. Taken before the frame queue's lock.
  CZeCriticalSection publishLock;
  // Set by the thread after frames it publishes and when it ends: a host
  // waiting for a frame learns at once that none will come.
  CZeEvent frameReady;
};

class CZeDecoderState : public CZeObject {
public:
  explicit CZeDecoderState(CZeDecoder& owner);
  ~CZeDecoderState() override;
  CZeDecoderState(const CZeDecoderState&) = delete;
  CZeDecoderState& operator=(const CZeDecoderState&) = delete;

  // --- opening and the choice of streams (decoder.cpp, stream_switch.cpp,
  // stream_codec_open.cpp) ---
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
  void chooseFileIndex(ZeStreamKind kind, int fileIndex);
  void setDiscardAll(int fileIndex, bool discardAll);
  bool startKind(ZeStreamKind kind);
  const ZeWChar* streamName(ZeStreamKind kind, int index);
  AVCodecContext* chosenContext(ZeStreamKind kind);

  // --- media information (media_info.cpp, time_origin.cpp) ---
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

  // --- packets (packet_reading.cpp) ---
  // A packet of the pool, blank; null when memory runs out.
  AVPacket* AllocPacket();
  // Frees p's payload and returns p to the pool; null and the flush packet
  // are ignored.
  void ReleasePacket(AVPacket* p);
  // The marker queued after a seek; recognised by its payload pointer.
  bool IsFlushPacket(const AVPacket* p) const;
  // Files p in its kind's queue, or releases it when the queue is full and
  // stays full.
  void filePacket(ZeStreamKind kind, AVPacket* p);
  // Whether room for p came in the kind's full queue while the reader
  // waited; false at once for a kind nobody takes from.
  bool waitForQueueRoom(ZeStreamKind kind, const AVPacket* p);
  // The next packet of the kind's queue; null when empty.
  AVPacket* takeQueuedPacket(ZeStreamKind kind);
  // Drops the kind's pending packet (its own thread only).
  void dropPendingPacket(ZeStreamKind kind);
  // A packet of a stream no longer chosen: never decoded.
  bool isStalePacket(ZeStreamKind kind, const AVPacket* p);
  // Reads packets until one of the kind's is queued, the file ends or the
  // exit flag stops it.
  ZeReadResult readUntilQueued(ZeStreamKind kind);
  // Queued while the kind's queue holds packets, FileEnded once it is empty.
  ZeReadResult queuedOrEnded(ZeStreamKind kind);

  // --- the decoding threads and the host's side of them
  // (decoder_threads.cpp) ---
  void runDecodeLoop(ZeStreamKind kind);
  // A ZeSlotOutcome (decoder_threads.cpp); decodeOne may throw, decodeIntoSlot
  // does not.
  int decodeIntoSlot(ZeStreamKind kind, CZeSemaObject* slot);
  int decodeOne(ZeStreamKind kind, CZeSemaObject* slot);
  void publishSlot(ZeStreamKind kind, CZeSemaObject* slot);
  void makeThumbnail(const CZeVideoFrame& decoded);
  CZeCriticalQueue& frameQueue(ZeStreamKind kind) { return *m_kinds[kind].frames; }
  // timeoutMs as WaitNext...Frame.
  CZeSemaObject* nextReadyFrame(ZeStreamKind kind, int timeoutMs);
  bool kindThreadRunning(ZeStreamKind kind);
  bool kindFinished(ZeStreamKind kind);
  bool streamChosen(ZeStreamKind kind);
  // Records whether the kind's thread started; started as given.
  bool noteThreadStart(ZeStreamKind kind, bool started);
  // Memory ran out for the kind's frames: the kind ends with an error,
  // logged once. True, the kind's new end flag.
  bool noteOutOfMemory(ZeStreamKind kind);
  // Wakes the kind's thread wherever it waits and tells it to stop.
  void stopKindThread(ZeStreamKind kind);
  // Stops the subtitle thread and forgets it.
  void StopSubpDecoder();

  // --- video decoding (video_decoding.cpp) ---
  ZePacketStep drainVideo(CZeVideoFrame* frame);
  int decodeVideoPacket(AVCodecContext* c, AVPacket* p, int* got);
  long long repairVideoTimestamp(AVFrame* picture);
  long long untimedVideoTimestamp();
  bool copyPicture(CZeVideoFrame* frame, AVCodecContext* c);

  // --- audio decoding (audio_decoding.cpp) ---
  int decodeAudioPacket(AVCodecContext* c, CZeAudioFrame* frame, AVPacket* p, int* produced,
                        int* channels, long long* packetPts);
  void restartAudioTiming();
  ZePacketStep audioAtEndOfFile(CZeAudioFrame* frame);
  void joinPendingAudio(AVPacket* q);
  long long audioTimestamp(long long packetPts, int produced, long long bytesPerSecond);

  // --- subtitle decoding (subtitle_decoding.cpp) ---
  int decodeSubtitlePacket(AVCodecContext* c, CZeSubtitleFrame* frame, AVPacket* p, int* got);
  void stampSubtitle(AVSubtitle* subtitle, const AVPacket* p);
  void describeTextSubtitle(AVCodecContext* c, CZeSubtitleFrame* frame, const AVPacket* p);

  // The decoder this state belongs to: the virtual members a subclass may
  // replace are called through it.
  CZeDecoder& m_owner;

  std::unique_ptr<CZeMediaInput> m_input;
  ZeDecoderKindState m_kinds[ZE_STREAM_KIND_COUNT];
  std::unique_ptr<CZePacketPool> m_packetPool;
  AVPacket* m_flushPacket = nullptr;
  // Set when the video or audio thread files a subtitle packet.
  CZeEvent m_packetArrivalEvent;
  long long m_lastAudioTimestamp = ZE_NOPTS_VALUE;
  long long m_audioBytePosition = 0;
  // Video timing: last, last corrected and first timestamps, timed frame
  // count, detected frame duration. Video thread only (and the seek).
  std::unique_ptr<ZeVideoClock> m_videoClock;
  CZeCriticalSection m_packetLock;
  CZeVideoFrameQueue m_videoFrameQueue{16};
  CZeAudioFrameQueue m_audioFrameQueue{32};
  CZeSubtitleFrameQueue m_subtitleFrameQueue{16};
  // Text subtitles (subtitle thread only): the styles of the stream last
  // decoded, made once per codec context, and the read order given to the
  // events of the built-in text decoder.
  std::shared_ptr<const ZeSubtitleStyles> m_subtitleStyles;
  const AVCodecContext* m_subtitleStylesContext = nullptr;
  int m_subtitleStylesStream = -1;
  long long m_textReadOrder = 0;
  int m_lastError = -1;
  std::u16string m_filePath;
  // The disc title and chapters asked for; ignored for files that are no disc.
  ZeTitleChoice m_titleChoice;
  std::u16string m_fileName;
  int m_unknownStreamCount = 0;
  std::unique_ptr<CZeVideoFrame> m_thumbnail;
  // The thumbnail once complete; what the host reads.
  std::atomic<CZeVideoFrame*> m_thumbnailShown{nullptr};
  CZeEvent m_thumbnailEvent;
  // The video decoder's output picture; owned, reused for every picture.
  ZeFramePtr m_decodedPicture;
  // The same for FFmpeg's audio decoders (audio thread only).
  ZeFramePtr m_decodedAudio;
  // Brings pictures the frames cannot hold (too large, or in a format
  // without a library number) to what they can; made on first need.
  std::unique_ptr<CZePictureFitter> m_pictureFitter;
  // Pictures of more than 8 bits come as 16-bit planar YUV, not 8-bit.
  std::atomic<bool> m_keepDeepPictures{false};
  // Turns pictures of streams stored sideways or upside down upright; made
  // on first need.
  std::unique_ptr<CZePictureRotator> m_pictureRotator;
  // Seeks waiting for the packet lock: a reader waiting for room gives up
  // at once so that the seek gets the lock.
  std::atomic<int> m_seeksUnderWay{0};
  // The time of the last seek, applied by the audio thread at its flush.
  std::atomic<long long> m_seekTime{0};
  // File indexes of the streams with packets, filled once on request.
  std::once_flag m_packetScanOnce;
  std::vector<bool> m_streamsWithPackets;
};
