/*
 * Wraps a stdio stream in an object: the constructor opens it from a UTF-16 path or leaves
 * m_openError set, and with no stream open the other methods do no I/O. Closing twice is harmless,
 * and the destructor closes what is still open.
 */
#include <duvizeziru/core/file.h>

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <duvizeziru/core/text.h>

namespace {

// O_EXCL makes an existing path fail instead of being truncated.
FILE* createNew(const std::string& path) {
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) return nullptr;
  FILE* file = fdopen(fd, "wb+");
  if (!file) {
    // close and unlink may change errno, so fdopen's reason is kept across them.
    int error = errno;
    close(fd);
    unlink(path.c_str());
    errno = error;
  }
  return file;
}

}  // namespace

CZeFile::CZeFile(const ZeWChar* path, ZeFileOperation operation) {
  if (!path) {
    m_openError = EINVAL;
    return;
  }
  std::string bytes = ZeUtf16ToPath(path);
  errno = 0;
  if (operation == ZE_FILE_CREATE_NEW) m_file = createNew(bytes);
  else m_file = fopen(bytes.c_str(), operation == ZE_FILE_CREATE ? "wb+" : "rb");
  if (!m_file) m_openError = errno ? errno : EIO;
}

CZeFile::~CZeFile() { Close(); }

bool CZeFile::Close() {
  if (!m_file) return true;
  // Flushing first lets ferror still see the stream; fclose then runs even if the flush failed.
  bool ok = fflush(m_file) == 0 && !ferror(m_file);
  ok = fclose(m_file) == 0 && ok;
  m_file = nullptr;
  return ok;
}

// A negative position reads on from the current place. The result counts whole elements: with 18
// bytes left, ten 4-byte elements give 4.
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
