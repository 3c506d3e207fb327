// Writes printf-formatted text into a fixed UTF-16 buffer, as the decoder's
// name and description buffers need: the buffer is zeroed first, every piece
// is cut to what still fits, and the last unit stays a terminator.
#pragma once

#include <stddef.h>

#include <duvizeziru/core/types.h>

class CZeWideTextWriter {
public:
  // units includes the terminator; the buffer is filled with zeros.
  CZeWideTextWriter(ZeWChar* buffer, size_t units);

  void Append(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // Appends at most maxUnits UTF-16 units of a UTF-8 text (null counts as
  // empty).
  void AppendCut(const char* utf8, size_t maxUnits);
  size_t Length() const { return m_length; }

private:
  void appendUtf8(const char* utf8, size_t maxUnits);

  ZeWChar* m_buffer;
  size_t m_units;
  size_t m_length = 0;
};
