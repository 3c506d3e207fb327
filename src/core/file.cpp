#include <duvizeziru/core/file.h>
#include <duvizeziru/core/text.h>

CZeFile::CZeFile(const ZeWChar* path, ZeFileOperation operation) {
  if (!path) return;
  m_file = fopen(ZeUtf16ToPath(path).c_str(), operation == ZE_FILE_CREATE ? "wb+" : "rb");
}

CZeFile::~CZeFile() { Close(); }

bool CZeFile::Close() {
  if (!m_file) return true;
  bool ok = fflush(m_file) == 0 && !ferror(m_file);
  ok = fclose(m_file) == 0 && ok;
  m_file = nullptr;
  return ok;
}

int CZeFile::readBytes(void* buffer, int count, int elementSize, long long position) {
  if (!m_file || !buffer || count <= 0 || elementSize <= 0) return 0;
  if (position >= 0 && fseeko(m_file, position, SEEK_SET) != 0) return 0;
  return static_cast<int>(fread(buffer, static_cast<size_t>(elementSize), static_cast<size_t>(count), m_file));
}

int CZeFile::writeBytes(const void* buffer, int count, int elementSize, long long position) {
  if (!m_file || !buffer || count <= 0 || elementSize <= 0) return 0;
  if (position >= 0 && fseeko(m_file, position, SEEK_SET) != 0) return 0;
  return static_cast<int>(fwrite(buffer, static_cast<size_t>(elementSize), static_cast<size_t>(count), m_file));
}

bool CZeFile::seek(long long offset, ZeFileSeek origin) {
  if (!m_file) return false;
  int whence = origin == ZE_SEEK_BEGIN ? SEEK_SET : origin == ZE_SEEK_CURRENT ? SEEK_CUR : SEEK_END;
  return fseeko(m_file, offset, whence) == 0;
}

long long CZeFile::getFilePos() {
  if (!m_file) return -1;
  return ftello(m_file);
}
