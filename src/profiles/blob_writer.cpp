/*
 * Serializes values byte by byte, low byte first, into a buffer reached through references, so
 * growing it here also updates the owner's pointer and capacity. The put methods store without a
 * check and rely on a reserve() made by the calling write method. m_length starts at 0 in each new
 * writer, so a second save overwrites the first from the start.
 */
#include "profiles/blob_writer.h"

#include <stdint.h>
#include <string.h>

#include <new>

#include <duvizeziru/core/text.h>

namespace {

constexpr size_t kGrowStep = 1024;

// A field larger than one step grows the buffer by its length plus a step,
// rounded down to whole steps; anything else by one step.
size_t GrowthFor(size_t fieldBytes) {
  if (fieldBytes <= kGrowStep) return kGrowStep;
  // For a field of 3000 bytes, (3000 + 1024) / 1024 = 3 whole steps, which gives 3072.
  return (fieldBytes + kGrowStep) / kGrowStep * kGrowStep;
}

}  // namespace

bool CZeBlobWriter::reserve(size_t bytes) {
  size_t capacity = size_t(m_capacity);
  if (m_buffer && m_length + bytes <= capacity) return true;
  size_t grown = m_buffer ? capacity : 0;
  if (!m_buffer) grown = kGrowStep;
  while (grown < m_length + bytes) grown += GrowthFor(bytes);
  // The capacity is kept as an int32_t, so a larger buffer could not be recorded.
  if (grown > size_t(INT32_MAX)) return false;
  uint8_t* larger = new (std::nothrow) uint8_t[grown];
  if (!larger) return false;
  // The old block is freed only after the copy, and only once the new one exists, so a failed
  // allocation leaves the data intact. Pointers taken from data() before a growth are dangling
  // afterwards.
  if (m_length) memcpy(larger, m_buffer, m_length);
  delete[] m_buffer;
  m_buffer = larger;
  m_capacity = int32_t(grown);
  return true;
}

bool CZeBlobWriter::writeBytes(const void* bytes, size_t count) {
  if (!reserve(count)) return false;
  if (count) memcpy(m_buffer + m_length, bytes, count);
  m_length += count;
  return true;
}

void CZeBlobWriter::putInt32(int32_t value) {
  uint32_t bits = uint32_t(value);
  for (int i = 0; i < 4; ++i) m_buffer[m_length++] = uint8_t(bits >> (8 * i));
}

void CZeBlobWriter::putUnits(const ZeWChar* units, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    m_buffer[m_length++] = uint8_t(units[i] & 0xFF);
    m_buffer[m_length++] = uint8_t(units[i] >> 8);
  }
}

bool CZeBlobWriter::writeInt32(int32_t value) {
  if (!reserve(4)) return false;
  putInt32(value);
  return true;
}

bool CZeBlobWriter::writeByte(uint8_t value) { return writeBytes(&value, 1); }

bool CZeBlobWriter::writeMarker(const char* ascii) {
  size_t units = strlen(ascii);
  if (!reserve(units * 2)) return false;
  for (size_t i = 0; i < units; ++i) {
    m_buffer[m_length++] = uint8_t(ascii[i]);
    m_buffer[m_length++] = 0;
  }
  return true;
}

bool CZeBlobWriter::writeText(const ZeWChar* text) {
  if (!text) return writeInt32(0);
  // The count includes the NUL, so putUnits() copies it too: "ab" is stored as the count 3 and 6
  // bytes of units.
  size_t units = ZeWStrLen(text) + 1;
  if (units > size_t(INT32_MAX) || !writeInt32(int32_t(units))) return false;
  if (!reserve(units * 2)) return false;
  putUnits(text, units);
  return true;
}

bool CZeBlobWriter::writeRecord(const ZeRational& record) {
  if (!reserve(sizeof(ZeRational))) return false;
  putInt32(record.num);
  putInt32(record.den);
  putUnits(record.name, ZE_PROFILE_NAME_UNITS);
  return true;
}

bool CZeBlobWriter::writeRecord(const ZeElement& record) {
  if (!reserve(sizeof(ZeElement))) return false;
  putInt32(record.value);
  putUnits(record.name, ZE_PROFILE_NAME_UNITS);
  return true;
}
