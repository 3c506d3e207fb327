#include "library_log.h"

#include <stdio.h>
#include <string.h>

#include <deque>
#include <mutex>
#include <string>

#include <duvizeziru/core/ffmpeg_log.h>
#include <duvizeziru/core/log.h>

namespace {

// A failing run can log the same error for every packet: the last ones tell.
const size_t kKeptErrors = 20;

std::mutex g_lock;
std::deque<std::string> g_errors;
size_t g_dropped = 0;
bool g_verbose = false;

// FFmpeg's lines carry this prefix; an assertion's is the last thing the
// process does, so they are not kept for later.
bool fromFFmpeg(const char* message) { return message && strncmp(message, "FFmpeg: ", 8) == 0; }

void onLibraryMessage(int level, const char* message, void*) {
  if (fromFFmpeg(message)) {
    fprintf(stderr, "duvizeziru: %s\n", message);
    return;
  }
  if (level == ZE_LOG_ERROR) {
    std::lock_guard<std::mutex> guard(g_lock);
    g_errors.emplace_back(message ? message : "");
    if (g_errors.size() > kKeptErrors) {
      g_errors.pop_front();
      ++g_dropped;
    }
    return;
  }
  if (!g_verbose) return;
  fprintf(stderr, "duvizeziru: library %s: %s\n", level == ZE_LOG_WARNING ? "warning" : "info",
          message ? message : "");
}

}  // namespace

void InstallLibraryLog(int verbosity) {
  g_verbose = verbosity > 0;
  ZeSetFFmpegLogLevel(verbosity >= 2 ? ZE_FFMPEG_LOG_ERROR : ZE_FFMPEG_LOG_OFF);
  ZeSetLogCallback(onLibraryMessage, nullptr);
}

void ForgetLibraryErrors() {
  std::lock_guard<std::mutex> guard(g_lock);
  g_errors.clear();
  g_dropped = 0;
}

void FlushLibraryErrors() {
  std::lock_guard<std::mutex> guard(g_lock);
  if (g_verbose) {
    if (g_dropped) fprintf(stderr, "duvizeziru: library error: (%zu earlier errors left out)\n", g_dropped);
    for (const std::string& e : g_errors) fprintf(stderr, "duvizeziru: library error: %s\n", e.c_str());
  }
  g_errors.clear();
  g_dropped = 0;
}
