// Collects the packets of a DPG file in two temporary files beside it and
// assembles the file from them: header, audio, video, sequence-header table.
#pragma once

#include <stdint.h>

#include <memory>
#include <string>

#include <duvizeziru/core/file.h>
#include <duvizeziru/core/object.h>

#include "muxer/dpg_layout.h"
#include "muxer/dpg_temp_file.h"

class CZeDpgSequenceScanner;

class CZeDpgAssembler : public CZeObject {
public:
  // Creates outputPath + ".dpgv" and outputPath + ".dpga". Both are removed
  // again when the assembler is destroyed, whatever happened before.
  explicit CZeDpgAssembler(const std::u16string& outputPath);
  ~CZeDpgAssembler() override;
  CZeDpgAssembler(const CZeDpgAssembler&) = delete;
  CZeDpgAssembler& operator=(const CZeDpgAssembler&) = delete;

  // True when both temporary files could be created.
  bool isReady() const { return m_video.isWritable() && m_audio.isWritable(); }

  // Append one packet's payload. Empty packets store nothing and are not
  // counted; every other video packet counts as a frame, even when its
  // write fails. 0 when stored (or empty), -1 otherwise; after assemble()
  // every packet is refused. Callers serialize these calls.
  int writeVideoPacket(const uint8_t* data, int size);
  int writeAudioPacket(const uint8_t* data, int size);

  // Writes the whole DPG file into output (created empty for writing) and
  // closes it. facts.frameCount is taken from the packets. 0 on success;
  // -1, with one error logged, when a read, write, seek or allocation
  // failed or the file would exceed 4 GiB. Runs once; later calls give -1.
  int assemble(CZeFile& output, const ZeDpgStreamFacts& facts);

  uint32_t videoPacketCount() const { return m_videoPacketCount; }
  uint64_t videoBytes() const { return m_video.size(); }
  uint64_t audioBytes() const { return m_audio.size(); }

private:
  int assembleInto(CZeFile& output, const ZeDpgStreamFacts& facts);
  bool copyAudio(CZeFile& output, uint64_t offset, uint64_t bytes);
  bool copyAndScanVideo(CZeFile& output, const ZeDpgHeader& header,
                        CZeDpgSequenceScanner& scanner);
  bool writeZeros(CZeFile& output, uint64_t from, uint64_t to);

  CZeDpgTempFile m_video;
  CZeDpgTempFile m_audio;
  uint32_t m_videoPacketCount = 0;
  bool m_assembled = false;
  uint8_t m_copyBuffer[1024];
};
