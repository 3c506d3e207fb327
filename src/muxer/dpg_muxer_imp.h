// DPG, the video format of the Nintendo DS: an MPEG-1 video elementary
// stream and an MP2 or Vorbis stream behind a fixed header, followed by a
// table of the video's sequence headers.
#pragma once

#include <memory>

#include "muxer/dpg_assembler.h"
#include "muxer/muxer_imp.h"

// Packets go to two temporary files beside the output (path + ".dpgv" and
// path + ".dpga") until writeTrailer assembles the DPG file from them. The
// temporary files are removed when the object goes, whatever happened; a
// DPG file that was never assembled (the header check failed, or the muxer
// never got that far) is removed too.
class CZeDPGMuxerImp : public CZeMuxerImp {
public:
  // Creates the DPG file and both temporary files. Never fails outright: a
  // path with no room for the suffix, or files that cannot be created, make
  // writeHeader fail. May throw std::bad_alloc.
  CZeDPGMuxerImp(const ZeWChar* path, const CZeMuxerContext* context);
  ~CZeDPGMuxerImp() override;

  // 0 for MPEG-1 video and/or MP2 or Vorbis audio, with the files created.
  int writeHeader() override;
  // Assembles the DPG file; -1 (logged) when the header check never passed,
  // the audio codec does not fit, or a read or write fell short. Runs once.
  int writeTrailer() override;
  // Store the payload; empty packets are skipped, and every other video
  // packet counts as a frame. -1 when not stored.
  int writeVideoPacket(AVPacket* packet) override;
  int writeAudioPacket(AVPacket* packet) override;
  // MPEG-1 at the frame rates DS players like (15, 12, 10, 5 per second)
  // lies outside the standard's list: FFmpeg takes them as unofficial rates.
  // The MPEG-1 encoder also runs without a minimum rate: with minimum equal
  // to maximum FFmpeg computes a constant-rate VBV delay and aborts the
  // process when a picture overflows the buffer, and DS players never read
  // that delay.
  void prepareEncoder(AVCodecContext* encoder, AVDictionary** options) override;

private:
  bool filesReady() const;

  std::unique_ptr<CZeDpgAssembler> m_assembler;  // null when the path was refused
  bool m_headerAccepted = false;
  bool m_trailerStarted = false;
};
