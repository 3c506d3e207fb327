#include <duvizeziru/core/object.h>

#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include <mutex>

namespace {

struct LogSink {
  std::mutex mutex;
  ZeLogCallback callback = nullptr;
  void* user = nullptr;
};

LogSink& sink() {
  static LogSink instance;
  return instance;
}

void defaultSink(int level, const char* message) {
  if (level == ZE_LOG_INFO) return;
  fprintf(stderr, "duvizeziru: %s: %s\n", level == ZE_LOG_ERROR ? "error" : "warning", message);
}

}  // namespace

extern "C" void ZeSetLogCallback(ZeLogCallback callback, void* user) {
  LogSink& s = sink();
  std::lock_guard<std::mutex> guard(s.mutex);
  s.callback = callback;
  s.user = user;
}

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

  LogSink& s = sink();
  std::lock_guard<std::mutex> guard(s.mutex);
  if (s.callback) {
    s.callback(level, line, s.user);
  } else {
    defaultSink(level, line);
  }
}
