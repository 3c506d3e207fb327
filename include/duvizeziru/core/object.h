// Root of every library class.
#pragma once

#include <duvizeziru/core/log.h>

class ZE_EXPORT CZeObject {
public:
  CZeObject() = default;
  CZeObject(const CZeObject&) = default;
  CZeObject& operator=(const CZeObject&) = default;
  virtual ~CZeObject();

  // printf-style; formats the line and hands it to the log sink. Never fails
  // its caller; lines longer than 4 KiB are cut.
  static void LogMessage(int level, const char* format, ...)
      __attribute__((format(printf, 2, 3)));
};
