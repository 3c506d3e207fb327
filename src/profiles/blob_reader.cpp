/*
 * Turns blob bytes into integers, texts and records, building each value from single bytes so that
 * neither the host's byte order nor the data's alignment matters. The take methods move m_position
 * without a check. The read methods call has() or hasItems() first and take only what that call
 * has covered.
 */
#include "profiles/blob_reader.h"

#include <string.h>

#include <memory>


// Dividing instead of multiplying keeps a huge count from wrapping around: with 100 bytes left and
// items of 36 bytes, 100 / 36 = 2, so a count of 3 is refused. itemBytes must not be 0.
bool CZeBlobReader::hasItems(int64_t count, size_t itemBytes) const {
  if (count < 0) return false;
  return uint64_t(count) <= remaining() / itemBytes;
}

bool CZeBlobReader::skip(size_t bytes) {
  if (!has(bytes)) return false;
  m_position += bytes;
  return true;
}

int32_t CZeBlobReader::takeInt32() {
  const uint8_t* p = m_data + m_position;
  m_position += 4;
  return int32_t(uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) |
                 (uint32_t(p[3]) << 24));
}

void CZeBlobReader::takeUnits(ZeWChar* units, size_t count) {
  const uint8_t* p = m_data + m_position;
  for (size_t i = 0; i < count; ++i) units[i] = ZeWChar(p[2 * i] | (p[2 * i + 1] << 8));
  m_position += 2 * count;
}

bool CZeBlobReader::readInt32(int32_t& value) {
  if (!has(4)) return false;
  value = takeInt32();
  return true;
}

bool CZeBlobReader::readByte(uint8_t& value) {
  if (!has(1)) return false;
  value = m_data[m_position++];
  return true;
}

// A mismatch still consumes the marker and returns true; false means too few bytes.
bool CZeBlobReader::readMarker(const char* ascii, bool& matches) {
  size_t units = strlen(ascii);
  if (!has(units * 2)) return false;
  const uint8_t* p = m_data + m_position;
  matches = true;
  for (size_t i = 0; i < units; ++i) {
    if (p[2 * i] != uint8_t(ascii[i]) || p[2 * i + 1] != 0) matches = false;
  }
  m_position += units * 2;
  return true;
}

bool CZeBlobReader::readText(ZeWChar*& text) {
  text = nullptr;
  int32_t units = 0;
  if (!readInt32(units)) return false;
  if (units < 1) return true;
  if (!hasItems(units, 2)) return false;
  // The extra unit holds the NUL. The caller receives the array and must release it with delete[].
  std::unique_ptr<ZeWChar[]> copy(new ZeWChar[size_t(units) + 1]);
  takeUnits(copy.get(), size_t(units));
  copy[size_t(units)] = 0;
  text = copy.release();
  return true;
}

bool CZeBlobReader::readRecord(ZeRational& record) {
  if (!has(sizeof(ZeRational))) return false;
  record.num = takeInt32();
  record.den = takeInt32();
  takeUnits(record.name, ZE_PROFILE_NAME_UNITS);
  return true;
}

bool CZeBlobReader::readRecord(ZeElement& record) {
  if (!has(sizeof(ZeElement))) return false;
  record.value = takeInt32();
  takeUnits(record.name, ZE_PROFILE_NAME_UNITS);
  return true;
}
