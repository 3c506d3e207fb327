#include "muxer/dpg_temp_file.h"

#include <stdio.h>
#include <string.h>

#include <duvizeziru/core/object.h>
#include <duvizeziru/core/text.h>

// The name is fixed (beside the output), so it is only ever a new file: a
// file or link already there belongs to someone else and is left as it is.
CZeDpgTempFile::CZeDpgTempFile(const std::u16string& path) : m_path(path) {
  m_writer = std::make_unique<CZeFile>(m_path.c_str(), ZE_FILE_CREATE_NEW);
  m_created = m_writer->IsOpen();
  if (!m_created)
    CZeObject::LogMessage(ZE_LOG_ERROR, "Cannot create DPG temporary file %s: %s.",
                          ZeUtf16ToUtf8(m_path).c_str(), strerror(m_writer->OpenError()));
}

CZeDpgTempFile::~CZeDpgTempFile() {
  m_writer.reset();
  if (m_created) remove(ZeUtf16ToPath(m_path).c_str());
}

int CZeDpgTempFile::append(const uint8_t* data, int size) {
  if (!isWritable()) return -1;
  if (m_writer->writeBytes(data, 1, size, -1) != 1) return -1;
  m_size += static_cast<uint64_t>(size);
  return 0;
}

std::unique_ptr<CZeFile> CZeDpgTempFile::reopenForReading() {
  if (!m_writer) return nullptr;
  bool flushed = m_writer->Close();
  m_writer.reset();
  if (!flushed) return nullptr;
  auto reader = std::make_unique<CZeFile>(m_path.c_str(), ZE_FILE_READ);
  if (!reader->IsOpen()) return nullptr;
  return reader;
}
