// The abstract media file decoder a host holds as its decoder handle.
#pragma once

#include <duvizeziru/core/object.h>
#include <duvizeziru/core/sample_format.h>
#include <duvizeziru/core/types.h>

class CZeVideoFrame;
class CZeAudioFrame;
class CZeSubtitleFrame;

// Every operation is answered by the implementation (CZeDecoder). Unless said
// otherwise a call may come from any host thread; texts returned are owned by
// the library, one copy per calling thread, and stay valid until that
// thread's next call of the same operation.
// Stream indexes count the streams of one kind from 0; -1 means none.
class ZE_EXPORT IZeDecoderInterface : public CZeObject {
public:
  ~IZeDecoderInterface() override = default;

  // Streams of each kind in the file, and their display names ("video stream
  // 1"...), null for an index with no stream of that kind.
  virtual int GetVideoStreamCount() = 0;
  virtual const ZeWChar* GetVideoStreamName(int index) = 0;
  virtual int GetAudioStreamCount() = 0;
  virtual const ZeWChar* GetAudioStreamName(int index) = 0;
  virtual int GetSubtitleStreamCount() = 0;
  virtual const ZeWChar* GetSubtitleStreamName(int index) = 0;
  virtual int GetUnknownStreamCount() = 0;

  // The chosen stream of each kind, as an index among all the file's streams.
  virtual int GetVideoStreamFileIndex() = 0;
  virtual int GetAudioStreamFileIndex() = 0;
  virtual int GetSubtitleStreamFileIndex() = 0;
  // The chosen stream of each kind, as a stream index of that kind.
  virtual int GetVideoStreamIndex() = 0;
  virtual int GetAudioStreamIndex() = 0;
  virtual int GetSubtitleStreamIndex() = 0;
  // Chooses a stream and opens its decoder; false (and logged) when the index
  // has no stream or its decoder does not open. A negative index (-1) turns
  // the kind off and gives true: its thread stops, its decoder closes, its
  // frames stop coming (the getter returns null) and its packets are dropped
  // as they are read. A host that does not take a kind's frames turns it off;
  // otherwise the kind's queue of read packets fills to its bound and further
  // packets of it are dropped (CZePacketQueue).
  virtual bool SetVideoStreamIndex(int index) = 0;
  virtual bool SetAudioStreamIndex(int index) = 0;
  virtual bool SetSubtitleStreamIndex(int index) = 0;
  // True when a stream of the kind is chosen.
  virtual bool VideoStreamValidate() = 0;
  virtual bool AudioStreamValidate() = 0;
  virtual bool SubtitleStreamValidate() = 0;

  // The chosen stream's time base as a number of seconds; 0.0 without one.
  virtual double GetVideoTimebase() = 0;
  virtual double GetAudioTimebase() = 0;
  virtual double GetSubtitleTimebase() = 0;
  // A time in the chosen stream's time base, in 100 ns units (truncated);
  // returned unchanged without a chosen stream.
  virtual long long GetVideoTimeStamp(long long t) = 0;
  virtual long long GetAudioTimeStamp(long long t) = 0;
  virtual long long GetSubtitleTimeStamp(long long t) = 0;

  // Facts of the chosen video stream; null or 0 without one.
  virtual const ZeWChar* GetVideoCodecName() = 0;
  virtual int GetVideoCodecWidth() = 0;
  virtual int GetVideoCodecHeight() = 0;
  virtual int GetVideoDisplayWidth() = 0;
  virtual int GetVideoDisplayHeight() = 0;
  virtual bool IsinterlaceEncoded() = 0;
  virtual double GetVideoFrameRate() = 0;
  // 100 ns units.
  virtual long long GetVideoFrameDuration() = 0;
  virtual int GetVideoFrameDen() = 0;
  virtual int GetVideoFrameNum() = 0;
  virtual int GetVideoBitrate() = 0;
  // End time of the stream counted from time 0 of the file, 100 ns units.
  virtual long long GetVideoLength() = 0;

  // Facts of the chosen audio stream; null, 0 or -1 without one.
  virtual const ZeWChar* GetAudioCodecName() = 0;
  virtual int GetAudioSampleRate() = 0;
  virtual int GetAudioSampleChannel() = 0;
  virtual ZeSampleFormat GetAudioSampleFormat() = 0;
  virtual int GetAudioBitrate() = 0;
  virtual int GetAudioBytesPerSec() = 0;
  virtual long long GetAudioLength() = 0;

  // Never null: empty without a chosen subtitle stream.
  virtual const ZeWChar* GetSubtitleCodecName() = 0;

  // The path given at construction and its last component; both live as long
  // as the decoder.
  virtual const ZeWChar* GetFilePath() = 0;
  virtual const ZeWChar* GetFileName() = 0;
  // 100 ns units; estimated from the size and bit rates when the streams
  // tell no length.
  virtual long long GetFileLength() = 0;
  // Bytes; 0 when no file is open.
  virtual long long GetFileSize() = 0;
  // True when a stream of any kind is chosen.
  virtual bool IsvalidateMediaFile() = 0;
  virtual bool IsDVD() = 0;
  // A second decoder on the same file with the same audio and subtitle
  // choice; the caller owns it. Null when memory runs out.
  virtual IZeDecoderInterface* Clone() = 0;
  // Multi-line description, in the calling thread's buffer (see above).
  virtual const ZeWChar* getDecoderDescri() = 0;

  // Decoded output, owned by the decoder; a frame from GetNext...Frame is
  // borrowed until the host calls its SignalSemaSucceed/SignalSemaFailed.
  virtual CZeVideoFrame* getThumbnailFrame() = 0;
  virtual CZeVideoFrame* GetNextVideoFrame() = 0;
  virtual CZeAudioFrame* GetNextAudioFrame() = 0;
  virtual CZeSubtitleFrame* GetNextSubtitleFrame() = 0;
  // Continues decoding from time t (100 ns units).
  virtual bool SeekMediaFile(long long t) = 0;
  // Starts the decoding threads of the chosen streams. False when one could
  // not be started: its kind then delivers nothing and reports finished,
  // while the kinds that did start decode on.
  virtual bool StartDecoder() = 0;

protected:
  IZeDecoderInterface() = default;
};
