// A byte range of one file as a byte stream of its own: one section of a
// DPG file for the demuxer of its kind.
#pragma once

#include <stdint.h>

#include <memory>
#include <string>

#include "input/byte_source.h"

class CZeFileSection : public IZeByteSource {
public:
  ~CZeFileSection() override;
  // Null when the file cannot be opened or is shorter than offset + size.
  static std::unique_ptr<CZeFileSection> Open(const std::string& path, int64_t offset, int64_t size);

  int Read(uint8_t* buffer, int size) override;
  bool SeekTo(int64_t position) override;
  int64_t Position() const override { return m_position; }
  int64_t Size() const override { return m_size; }

private:
  CZeFileSection() = default;
  int m_fd = -1;
  int64_t m_offset = 0;
  int64_t m_size = 0;
  int64_t m_position = 0;
};
