#include "muxer/dpg_temp_file.h"

#include <stdio.h>

#include <duvizeziru/core/text.h>

CZeDpgTempFile::CZeDpgTempFile(const std::u16string& path) : m_path(path) {
  m_writer = std::make_unique<CZeFile>(m_path.c_str(), ZE_FILE_CREATE);
  m_created = m_writer->IsOpen();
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
