/*
 * Registers the object as the library's log callback for as long as it lives and stores the lines
 * it receives. The static callback finds its object through the user pointer, and the mutex guards
 * every use of the lines.
 */
#include "support/log_capture.h"

#include <duvizeziru/core/log.h>

ZeLogCapture::ZeLogCapture() { ZeSetLogCallback(&ZeLogCapture::callback, this); }

// Clears the callback rather than putting back an earlier one.
ZeLogCapture::~ZeLogCapture() { ZeSetLogCallback(nullptr, nullptr); }

void ZeLogCapture::callback(int level, const char* message, void* user) {
  auto* self = static_cast<ZeLogCapture*>(user);
  std::lock_guard<std::mutex> lock(self->m_mutex);
  self->m_lines.push_back({level, message});
}

std::vector<ZeLogLine> ZeLogCapture::Lines() {
  std::lock_guard<std::mutex> lock(m_mutex);
  // The copy is made under the lock, so the caller can walk it while logging goes on.
  return m_lines;
}

int ZeLogCapture::Count(const std::string& message, int level) {
  std::lock_guard<std::mutex> lock(m_mutex);
  int n = 0;
  for (const ZeLogLine& line : m_lines) {
    if (line.message == message && (level < 0 || line.level == level)) ++n;
  }
  return n;
}

bool ZeLogCapture::Empty() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_lines.empty();
}

void ZeLogCapture::Clear() {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_lines.clear();
}
