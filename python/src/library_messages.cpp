/*
 * Sends the library's log messages to where a Python host can see them. An error goes to the
 * capture open on the logging thread; warnings and uncaptured errors go to standard error, and
 * info messages are dropped. Captures form a stack through t_capture and m_outer, so they must end
 * in reverse order, as local objects do.
 */
#include "library_messages.h"

#include <stdio.h>

#include <duvizeziru/core/log.h>
#include <duvizeziru/core/text.h>

namespace {

// Each thread has its own pointer, so an error logged on another thread is not added to this
// thread's capture.
thread_local ZePyMessageCapture* t_capture = nullptr;

void print(int level, const char* message) {
  if (level == ZE_LOG_INFO) return;
  fprintf(stderr, "duvizeziru: %s: %s\n", level == ZE_LOG_ERROR ? "error" : "warning", message);
}

void onLibraryMessage(int level, const char* message, void*) {
  if (!message) return;
  if (level == ZE_LOG_ERROR && t_capture) {
    t_capture->Record(message);
    return;
  }
  print(level, message);
}

}  // namespace

void ZePyInstallLibraryMessages() { ZeSetLogCallback(onLibraryMessage, nullptr); }

ZePyMessageCapture* ZePyMessageCapture::Current() { return t_capture; }

ZePyMessageCapture::ZePyMessageCapture() : m_outer(t_capture) { t_capture = this; }

ZePyMessageCapture::~ZePyMessageCapture() {
  t_capture = m_outer;
  for (const std::string& e : m_errors) print(ZE_LOG_ERROR, e.c_str());
}

std::string ZePyMessageCapture::Explain(const std::string& summary) {
  std::string text = summary;
  for (size_t i = 0; i < m_errors.size(); ++i) text += (i == 0 ? " (library: " : "; ") + m_errors[i];
  if (!m_errors.empty()) text += ")";
  m_errors.clear();
  // Paths in it are the file system's bytes; Python takes only valid UTF-8.
  return ZeUtf16ToUtf8(ZeUtf8ToUtf16(text));
}
