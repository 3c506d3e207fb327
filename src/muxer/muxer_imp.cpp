/*
 * Shared base of the container writers that work without FFmpeg's muxers. The constructor decides
 * once whether the path is usable, and a refused path leaves m_pathAccepted false and m_outputFile
 * null. Stream records then fill m_streams from index 0 without gaps, and lastEncoderOfType walks
 * the filled part. discardOutputFile undoes the file creation.
 */
#include "muxer/muxer_imp.h"

#include <stdio.h>

#include <new>

#include <duvizeziru/core/text.h>
#include <duvizeziru/profiles/muxer_context.h>

#include "core/path_limit.h"

CZeMuxerImp::CZeMuxerImp(const ZeWChar* path, const CZeMuxerContext* context, size_t suffixBytes) {
  // A failed copy does not stop the construction: m_profile stays null and getMuxerID answers -1.
  if (context) {
    try {
      m_profile = std::make_unique<CZeMuxerContext>(*context);
    } catch (const std::bad_alloc&) {
      m_profile.reset();
    }
  }
  // The files beside the output take the path plus a suffix: both must be
  // names the system takes.
  std::string bytes = ZeUtf16ToPath(path);
  if (!ZePathFitsSystem(bytes, suffixBytes)) {
    LogMessage(ZE_LOG_ERROR, "Out file path is too long: %s", ZeUtf16ToUtf8(path).c_str());
    return;
  }
  m_path = path;
  m_pathAccepted = true;
  m_outputFile = std::make_unique<CZeFile>(m_path.c_str(), ZE_FILE_CREATE);
}

CZeMuxerImp::~CZeMuxerImp() {
  for (std::unique_ptr<ZeMuxStream>& stream : m_streams) stream.reset();
  m_outputFile.reset();
  m_profile.reset();
}

ZeMuxStream* CZeMuxerImp::createStream(int index) {
  // Indexes must arrive in order: with two records made, only index 2 is accepted, so
  // m_streamCount also bounds the filled slots.
  if (index != m_streamCount || index >= kMaxStreams) return nullptr;
  std::unique_ptr<ZeMuxStream> stream(new (std::nothrow) ZeMuxStream);
  if (!stream) return nullptr;
  stream->encoder.reset(avcodec_alloc_context3(nullptr));
  if (!stream->encoder) return nullptr;
  stream->timeBase = AVRational{1, 90000};
  stream->index = index;
  m_streams[index] = std::move(stream);
  ++m_streamCount;
  return m_streams[index].get();
}

int CZeMuxerImp::writeSubpPacket(AVPacket* packet) {
  (void)packet;
  LogMessage(ZE_LOG_INFO, "No Subp Impletion.");
  return 0;
}

int CZeMuxerImp::getMuxerID() const { return m_profile ? static_cast<int>(m_profile->getMuxerID()) : -1; }

const AVCodecContext* CZeMuxerImp::lastEncoderOfType(int mediaType) const {
  const AVCodecContext* found = nullptr;
  for (int i = 0; i < m_streamCount; ++i) {
    const AVCodecContext* encoder = m_streams[i] ? m_streams[i]->encoder.get() : nullptr;
    if (encoder && encoder->codec_type == mediaType) found = encoder;
  }
  return found;
}

void CZeMuxerImp::discardOutputFile() {
  if (!m_outputFile) return;
  // Asked before the file object goes: a path this object could not open is left alone on disk.
  bool created = m_outputFile->IsOpen();
  m_outputFile.reset();
  if (created) remove(ZeUtf16ToPath(m_path).c_str());
}
