// CZeDecoder: one opened media file, its chosen streams, their decoders, the
// packets read from it and the decoded frames waiting for the host.
#pragma once

#include <memory>
#include <string>

#include <duvizeziru/core/thread.h>
#include <duvizeziru/decoder/decoder_interface.h>
#include <duvizeziru/decoder/file_tags.h>
#include <duvizeziru/decoder/packet_queue.h>
#include <duvizeziru/decoder/stream_details.h>
#include <duvizeziru/decoder/subtitle_content.h>
#include <duvizeziru/frames/audio_frame.h>
#include <duvizeziru/frames/subtitle_frame.h>
#include <duvizeziru/frames/video_frame.h>
#include <duvizeziru/input/disc_titles.h>

struct AVCodecContext;
struct AVPacket;
struct AVSubtitle;
class CZeDecoderState;
class CZeCodecParameters;
class CZeCodedPacket;

// The three kinds of stream a decoder chooses.
enum ZeStreamKind {
  ZE_STREAM_KIND_VIDEO = 0,
  ZE_STREAM_KIND_AUDIO = 1,
  ZE_STREAM_KIND_SUBTITLE = 2,
  ZE_STREAM_KIND_COUNT = 3,
};

// Threads: the host calls the public members from its thread(s); the decoder
// adds up to three decoding threads (video on the decoder object itself).
// The destructor stops them and must not run on one of them. Everything the
// decoder holds is in one private object, so the class's size and layout do
// not change when its internals do.
class ZE_EXPORT CZeDecoder : public IZeDecoderInterface, private CZeThread {
public:
  // Opens path (UTF-16) and chooses the last video and audio streams whose
  // decoders open; getLastError() tells the outcome. Starts no thread.
  explicit CZeDecoder(const ZeWChar* path);
  // The same on a DVD-Video disc path (an .iso image, a folder holding
  // VIDEO_TS, VIDEO_TS itself or its VIDEO_TS.IFO): the chosen title's
  // chapters are read as one MPEG program stream. For any other file the
  // choice is ignored.
  CZeDecoder(const ZeWChar* path, const ZeTitleChoice& choice);
  // Must not run on one of the decoder's own threads.
  ~CZeDecoder() override;
  CZeDecoder(const CZeDecoder&) = delete;
  CZeDecoder& operator=(const CZeDecoder&) = delete;

  // 0 opened; -1 not opened or no usable stream; 4 stream information unreadable.
  unsigned int getLastError() const;
  // Why opening failed, when the input says more than getLastError (a
  // disc's reason: "the disc is encrypted (CSS), ..."), UTF-8; "" otherwise.
  // Valid while the decoder lives.
  const char* GetOpenFailure() const;
  // The disc title being read (from 1); 0 when the input is no disc.
  int GetDiscTitle() const;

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
  // The pixel shape of the chosen video stream's pictures as they are
  // delivered (upright: a quarter turn inverts it), reduced, into *num and
  // *den; false, leaving both alone, for square or unknown pixels or no
  // stream. Any thread.
  bool GetVideoPixelAspect(int* num, int* den);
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
  // True when the kind ended early because memory ran out for its frames
  // (its getters then return null and it reports finished): the frames
  // delivered are not the whole stream. False again once a seek decodes.
  // Any thread.
  bool DecodingFailed(ZeStreamKind kind);
  // True while reading the file waits for room in the kind's full packet
  // queue (or drops its packets) and has read nothing of the other kinds
  // since: a host waiting for another kind's next frame gets none before it
  // takes this kind's frames. Any thread.
  bool IsReadingHeldUpBy(ZeStreamKind kind);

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
  // When the chosen video stream's first picture shows, in 100 ns counted
  // from the time origin as decoded times count; 0 without video or a start.
  // Any thread.
  long long GetVideoStartTime();
  // The file's own tags and chapters into *tags; false, leaving it alone,
  // with no file open or when memory runs out. Any thread.
  bool GetFileTags(ZeFileTags* tags);
  // keep true: video pictures of more than 8 bits per sample (10-bit HEVC,
  // for example) come in the 16-bit planar YUV format of their chroma
  // layout instead of being brought to 8 bits. Set before StartDecoder;
  // any thread.
  void SetKeepDeepPictures(bool keep);
  // What the chosen subtitle stream holds, and the ASS styles header its
  // events refer to (the stream's own for ASS/SSA, the default style for the
  // other text formats), as the frames will carry them: false, header left
  // alone, for bitmaps or no stream. For hosts that keep the stream as a
  // track; any thread before StartDecoder.
  ZeSubtitleContent GetSubtitleContent();
  bool GetSubtitleAssHeader(std::string& header);

  // --- passing a kind's packets through, undecoded ---
  // Before StartDecoder: the kind's chosen stream is not decoded (no thread
  // starts for it); its host takes the packets with TakeCodedPacket. False
  // for the subtitle kind or a kind without a chosen stream.
  bool PassPacketsThrough(ZeStreamKind kind);
  // The chosen stream's codec parameters and time base into *parameters;
  // false, leaving it alone, without a chosen stream or memory.
  bool GetCodecParameters(ZeStreamKind kind, CZeCodecParameters* parameters);
  // The kind's next packet, in file order, into *packet, reading the file
  // as far as needed (other kinds' packets go to their queues); false at
  // the end of the stream. A seek moves it as it moves the frames. Only the
  // host thread of a kind passed through.
  bool TakeCodedPacket(ZeStreamKind kind, CZeCodedPacket* packet);

protected:
  // A decoder with no file open; InitializeDecoder opens one.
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

  // Start a kind's decoding thread; a successful stream switch starts its
  // kind. Always true.
  virtual bool StartVideoDecoder();
  virtual bool StartAudioDecoder();
  virtual bool StartSubpDecoder();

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

  void Execute(void* arg) override;

private:
  // The decoding paths reach the members above through the decoder, so
  // that a subclass's replacements take part.
  friend class CZeDecoderState;
  friend class CZeAudioThread;
  friend class CZeSubtitleThread;
  friend class CZeDecoderInspector;  // the decoder's own tests read its state
  std::unique_ptr<CZeDecoderState> m_state;
};
