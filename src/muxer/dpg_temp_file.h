// A file beside the output that collects one stream's packets while the
// muxer runs. It is removed from disk when this object goes, on every path.
#pragma once

#include <stdint.h>

#include <memory>
#include <string>

#include <duvizeziru/core/file.h>

class CZeDpgTempFile {
public:
  // Creates the file at path for writing. A name that exists already (a
  // file or a symbolic link) is not touched: the object is not writable and
  // the reason is logged.
  explicit CZeDpgTempFile(const std::u16string& path);
  ~CZeDpgTempFile();
  CZeDpgTempFile(const CZeDpgTempFile&) = delete;
  CZeDpgTempFile& operator=(const CZeDpgTempFile&) = delete;

  bool isWritable() const { return m_writer && m_writer->IsOpen(); }
  uint64_t size() const { return m_size; }

  // Appends size bytes (above 0) as one element. Returns 0 when stored and
  // -1 when the file is not writable or the write fell short.
  int append(const uint8_t* data, int size);

  // Closes the writer (later appends are refused with -1) and opens the
  // file for reading. Null when the writer failed to flush or the file
  // cannot be opened. The reader is the caller's.
  std::unique_ptr<CZeFile> reopenForReading();

private:
  std::u16string m_path;
  std::unique_ptr<CZeFile> m_writer;
  uint64_t m_size = 0;
  bool m_created = false;
};
