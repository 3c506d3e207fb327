#include "api/c_text.h"

#include <string.h>

#include "api/thread_texts.h"

void ZeCopyTextOut(const std::string& text, char* buffer, size_t size) {
  if (!buffer || size == 0) return;
  size_t n = text.size() < size ? text.size() : size - 1;
  // Back off to the start of a UTF-8 sequence when the cut falls inside one.
  if (n < text.size()) {
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  }
  memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
}

void ZeTellFailure(const std::string& why, char* buffer, size_t size) {
  ZeCopyTextOut(why, buffer, size);
  ZeSetLastError(why);
}
