// Reads little-endian fields from a caller's blob without ever reading past
// its size. Every read first checks that the whole field is present; on a
// short read nothing is consumed and the caller logs its own message.
#pragma once

#include <stddef.h>

#include <duvizeziru/core/types.h>
#include <duvizeziru/profiles/profile_records.h>

class CZeBlobReader {
public:
  CZeBlobReader(const void* data, size_t size)
      : m_data(static_cast<const uint8_t*>(data)), m_size(size) {}

  bool has(size_t bytes) const { return bytes <= m_size - m_position; }
  // True when count items of itemBytes each are present (no overflow).
  bool hasItems(int64_t count, size_t itemBytes) const;
  size_t position() const { return m_position; }
  size_t remaining() const { return m_size - m_position; }
  const uint8_t* current() const { return m_data + m_position; }

  bool skip(size_t bytes);
  bool readInt32(int32_t& value);
  bool readByte(uint8_t& value);
  // Consumes the marker's length in bytes when present; matches tells
  // whether they spell the ASCII marker as UTF-16LE code units.
  bool readMarker(const char* ascii, bool& matches);
  // Reads an int32 unit count and that many UTF-16LE units. A count below 1
  // gives null. The copy always ends with a NUL. False when the units are
  // not all present (text stays null). Throws std::bad_alloc.
  bool readText(ZeWChar*& text);
  bool readRecord(ZeRational& record);
  bool readRecord(ZeElement& record);

private:
  int32_t takeInt32();
  void takeUnits(ZeWChar* units, size_t count);

  const uint8_t* m_data;
  size_t m_size;
  size_t m_position = 0;
};
