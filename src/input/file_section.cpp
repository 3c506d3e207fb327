/*
 * Serves a fixed byte range of a file as a stream whose positions count from the start of that
 * range.
 */
#include "input/file_section.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

CZeFileSection::~CZeFileSection() {
  if (m_fd >= 0) close(m_fd);
}

std::unique_ptr<CZeFileSection> CZeFileSection::Open(const std::string& path, int64_t offset,
                                                     int64_t size) {
  std::unique_ptr<CZeFileSection> section(new CZeFileSection());
  section->m_fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat st;
  // On each of these failures the section is destroyed on return, and its destructor closes the
  // descriptor if it was opened.
  if (section->m_fd < 0 || fstat(section->m_fd, &st) != 0 || offset < 0 || size < 0 ||
      offset + size > st.st_size)
    return nullptr;
  section->m_offset = offset;
  section->m_size = size;
  return section;
}

int CZeFileSection::Read(uint8_t* buffer, int size) {
  int64_t wanted = std::min<int64_t>(size, m_size - m_position);
  if (wanted <= 0) return 0;
  // pread takes an absolute place and leaves the descriptor's own offset alone, so m_position is
  // the only read position. It advances by the bytes received, which may be fewer than wanted.
  ssize_t got = pread(m_fd, buffer, static_cast<size_t>(wanted), m_offset + m_position);
  if (got < 0) return AVERROR(errno);
  m_position += got;
  return static_cast<int>(got);
}

bool CZeFileSection::SeekTo(int64_t position) {
  // The end itself is a valid position; a read there returns 0.
  if (position < 0 || position > m_size) return false;
  m_position = position;
  return true;
}
