// The seam for containers the muxer writes without FFmpeg's muxers (DPG).
// The muxer encodes as for any container and hands the implementation its
// streams, the header check, every packet and the final assembly.
#pragma once

#include <array>
#include <memory>
#include <string>

#include <duvizeziru/core/file.h>
#include <duvizeziru/core/object.h>
#include <duvizeziru/core/types.h>

#include "muxer/mux_stream.h"

class CZeMuxerContext;

// Holds what every such container needs: a copy of the profile, the output
// file (created empty by the constructor), up to eight stream records and
// the output path. All calls come from the muxer, on its callers' threads;
// the packet writes under its write lock.
class CZeMuxerImp : public CZeObject {
public:
  static constexpr int kMaxStreams = 8;

  // Frees the stream records, closes the output file, drops the profile copy.
  ~CZeMuxerImp() override;
  CZeMuxerImp(const CZeMuxerImp&) = delete;
  CZeMuxerImp& operator=(const CZeMuxerImp&) = delete;

  // A new stream record at index (the current stream count), with a fresh
  // encoder context and time base 1/90000; the implementation owns it and
  // frees it once. Null when it cannot be made or the table is full.
  virtual ZeMuxStream* createStream(int index);
  virtual int streamCount() const { return m_streamCount; }
  // Called once after the encoders are open: 0 when the streams suit the
  // container.
  virtual int writeHeader() = 0;
  // Called once after the last packet: 0 when the file was assembled.
  virtual int writeTrailer() = 0;
  // The packets of each kind, under the muxer's write lock; 0 when stored.
  // The packet stays the caller's.
  virtual int writeVideoPacket(AVPacket* packet) = 0;
  virtual int writeAudioPacket(AVPacket* packet) = 0;
  // Subtitles have no place in these containers: logged and dropped, 0.
  virtual int writeSubpPacket(AVPacket* packet);
  // The container identifier of the implementation's profile copy, -1 when
  // it has none (for the muxer's messages).
  virtual int getMuxerID() const;
  // Last word on an encoder's settings before it is opened (under the
  // global lock).
  virtual void prepareEncoder(AVCodecContext* encoder, AVDictionary** options) {
    (void)encoder;
    (void)options;
  }
  // Unused slot kept for implementations to come; returns 0.
  virtual int reserved() { return 0; }

protected:
  // Copies the profile (null when memory runs out) and creates the output
  // file on path. A path that, with suffixBytes of ASCII appended, is beyond
  // the system's path limit is refused: logged, and no file is created.
  CZeMuxerImp(const ZeWChar* path, const CZeMuxerContext* context, size_t suffixBytes);

  // True when the path was accepted and the output file is open.
  bool hasOutputFile() const { return m_outputFile && m_outputFile->IsOpen(); }
  bool pathAccepted() const { return m_pathAccepted; }
  // The encoder of the last stream of that media type, or null.
  const AVCodecContext* lastEncoderOfType(int mediaType) const;
  // Closes the output file and removes it from disk: for a file that was
  // never written.
  void discardOutputFile();

  std::unique_ptr<CZeMuxerContext> m_profile;
  std::unique_ptr<CZeFile> m_outputFile;
  std::array<std::unique_ptr<ZeMuxStream>, kMaxStreams> m_streams;
  int m_streamCount = 0;
  std::u16string m_path;

private:
  bool m_pathAccepted = false;
};

// The implementation for a container the muxer does not hand to FFmpeg, or
// null when there is none for muxerId or memory ran out. The caller owns it.
CZeMuxerImp* ZeCreateMuxerImp(int muxerId, const ZeWChar* path, CZeMuxerContext* context);
