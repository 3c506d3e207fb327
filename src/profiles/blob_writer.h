// Appends little-endian fields to a profile's save buffer. The buffer is
// owned by the profile (pointer and capacity live there) and is reused from
// save to save; it starts at 1024 bytes and grows in steps of 1024.
#pragma once

#include <stddef.h>

#include <duvizeziru/core/types.h>
#include <duvizeziru/profiles/profile_records.h>

class CZeBlobWriter {
public:
  CZeBlobWriter(uint8_t*& buffer, int32_t& capacity) : m_buffer(buffer), m_capacity(capacity) {}
  CZeBlobWriter(const CZeBlobWriter&) = delete;
  CZeBlobWriter& operator=(const CZeBlobWriter&) = delete;

  // Every write returns false, writing nothing, when memory runs out.
  // Makes room for a field of bytes at once, so a whole list grows the
  // buffer in one step.
  bool reserve(size_t bytes);
  bool writeBytes(const void* bytes, size_t count);
  bool writeInt32(int32_t value);
  bool writeByte(uint8_t value);
  // ASCII marker as UTF-16LE code units, without a terminator.
  bool writeMarker(const char* ascii);
  // Length in code units including the NUL (0 for null), then the units.
  bool writeText(const ZeWChar* text);
  bool writeRecord(const ZeRational& record);
  bool writeRecord(const ZeElement& record);

  uint8_t* data() const { return m_buffer; }
  int32_t length() const { return int32_t(m_length); }

private:
  void putUnits(const ZeWChar* units, size_t count);
  void putInt32(int32_t value);

  uint8_t*& m_buffer;
  int32_t& m_capacity;
  size_t m_length = 0;
};
