#include <duvizeziru/core/object.h>

#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include "core/log_sink.h"

CZeObject::~CZeObject() = default;

void CZeObject::LogMessage(int level, const char* format, ...) {
  if (!format) return;
  char line[4096];
  va_list args;
  va_start(args, format);
  int n = vsnprintf(line, sizeof(line), format, args);
  va_end(args);
  if (n < 0) return;
  // Messages are single lines; a trailing newline from a caller is dropped.
  size_t len = strnlen(line, sizeof(line));
  while (len > 0 && (line[len - 1] == '\n' || line[len - 1] == '\r')) line[--len] = '\0';
  ZeLogEmit(level, line);
}
