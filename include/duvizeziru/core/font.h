// A font choice for drawing text: family, pixel size and ARGB colour.
#pragma once

#include <string>

#include <duvizeziru/core/object.h>

class ZE_EXPORT CZeFont : public CZeObject {
public:
  CZeFont() = default;
  CZeFont(const CZeFont&) = default;
  CZeFont& operator=(const CZeFont&) = default;

  void SetSize(int size) { m_size = size; }
  int GetSize() const { return m_size; }
  void SetColor(uint32_t argb) { m_color = argb; }
  uint32_t GetColor() const { return m_color; }
  // fontconfig family name, UTF-8; empty means the default family.
  void SetFamily(const std::string& family) { m_family = family; }
  const std::string& GetFamily() const { return m_family; }

private:
  int m_size = 16;
  uint32_t m_color = 0xFFFFFFFFu;
  std::string m_family;
};
