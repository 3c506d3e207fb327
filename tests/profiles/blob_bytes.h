// Assembles profile blobs byte by byte from the documented layout, so the
// tests compare our saver and loader against bytes they did not produce.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#include <duvizeziru/core/types.h>

class ZeBlobBytes {
public:
  ZeBlobBytes& marker(const char* ascii) {
    for (const char* p = ascii; *p; ++p) unit(ZeWChar(uint8_t(*p)));
    return *this;
  }
  ZeBlobBytes& int32(int32_t value) {
    for (int i = 0; i < 4; ++i) m_bytes.push_back(uint8_t(uint32_t(value) >> (8 * i)));
    return *this;
  }
  ZeBlobBytes& byte(uint8_t value) {
    m_bytes.push_back(value);
    return *this;
  }
  ZeBlobBytes& zeros(size_t count) {
    m_bytes.insert(m_bytes.end(), count, 0);
    return *this;
  }
  ZeBlobBytes& unit(ZeWChar value) {
    m_bytes.push_back(uint8_t(value & 0xFF));
    m_bytes.push_back(uint8_t(value >> 8));
    return *this;
  }
  // Length with the NUL, then the units and the NUL.
  ZeBlobBytes& text(const std::u16string& value) {
    int32(int32_t(value.size() + 1));
    for (ZeWChar u : value) unit(u);
    return unit(0);
  }
  // A 32-unit name field: the text, then NULs.
  ZeBlobBytes& name(const std::u16string& value) {
    for (ZeWChar u : value) unit(u);
    for (size_t i = value.size(); i < 32; ++i) unit(0);
    return *this;
  }
  ZeBlobBytes& rational(int32_t num, int32_t den, const std::u16string& label) {
    return int32(num).int32(den).name(label);
  }
  ZeBlobBytes& element(int32_t value, const std::u16string& label) {
    return int32(value).name(label);
  }
  ZeBlobBytes& bytes(const std::vector<uint8_t>& more) {
    m_bytes.insert(m_bytes.end(), more.begin(), more.end());
    return *this;
  }

  const std::vector<uint8_t>& data() const { return m_bytes; }
  size_t size() const { return m_bytes.size(); }

private:
  std::vector<uint8_t> m_bytes;
};

// The blob of an encode context with nothing in it: 142 bytes.
inline ZeBlobBytes ZeFreshEncodeBlob(int32_t codec) {
  ZeBlobBytes blob;
  blob.marker("Encode context data begin").int32(2).int32(codec).int32(0);
  for (int list = 0; list < 6; ++list) blob.int32(0);
  blob.byte(0).int32(-99).int32(-99).byte(0).marker("Encode context data end");
  return blob;
}

inline std::vector<uint8_t> ZeBytesOf(const void* data, int size) {
  const uint8_t* p = static_cast<const uint8_t*>(data);
  return std::vector<uint8_t>(p, p + size);
}
