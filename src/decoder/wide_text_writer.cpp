/*
 * Builds up UTF-16 text in a buffer owned by the caller. Both ways of appending end in one step
 * that converts, cuts and copies, so the limits are kept in a single place.
 */
#include "decoder/wide_text_writer.h"

#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include <new>
#include <string>

#include <duvizeziru/core/text.h>

CZeWideTextWriter::CZeWideTextWriter(ZeWChar* buffer, size_t units)
    : m_buffer(buffer), m_units(units) {
  if (m_buffer && m_units) memset(m_buffer, 0, m_units * sizeof(ZeWChar));
}

void CZeWideTextWriter::Append(const char* format, ...) {
  // A formatted piece is cut to 1023 bytes here, before the limit of the buffer applies.
  char piece[1024];
  va_list args;
  va_start(args, format);
  vsnprintf(piece, sizeof(piece), format, args);
  va_end(args);
  appendUtf8(piece, m_units);
}

void CZeWideTextWriter::AppendCut(const char* utf8, size_t maxUnits) {
  appendUtf8(utf8 ? utf8 : "", maxUnits);
}

void CZeWideTextWriter::appendUtf8(const char* utf8, size_t maxUnits) {
  if (!m_buffer || m_length + 1 >= m_units) return;
  try {
    std::u16string wide = ZeUtf8ToUtf16(utf8);
    // With 10 units and 6 written, 3 more fit; the last keeps the constructor's zero.
    size_t room = m_units - 1 - m_length;
    size_t n = wide.size();
    if (n > maxUnits) n = maxUnits;
    if (n > room) n = room;
    memcpy(m_buffer + m_length, wide.data(), n * sizeof(ZeWChar));
    m_length += n;
  } catch (const std::bad_alloc&) {
    // The text stays as far as it got.
  }
}
