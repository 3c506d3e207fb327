// Building list entries and reading wide texts in profile tests.
#pragma once

#include <string>

#include <duvizeziru/core/text.h>
#include <duvizeziru/profiles/profile_records.h>

inline ZeRational ZeMakeRational(int32_t num, int32_t den, const std::u16string& name) {
  ZeRational r = {};
  r.num = num;
  r.den = den;
  ZeWStrCopy(r.name, ZE_PROFILE_NAME_UNITS, name.c_str());
  return r;
}

inline ZeElement ZeMakeElement(int32_t value, const std::u16string& name) {
  ZeElement e = {};
  e.value = value;
  ZeWStrCopy(e.name, ZE_PROFILE_NAME_UNITS, name.c_str());
  return e;
}

// Null becomes "(null)" so that a missing text fails a comparison readably.
inline std::string ZeText(const ZeWChar* text) {
  return text ? ZeUtf16ToUtf8(text) : std::string("(null)");
}
