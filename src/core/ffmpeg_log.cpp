// FFmpeg's log callback: its messages become the library's log lines.
#include <duvizeziru/core/ffmpeg_log.h>

#include <stdarg.h>

#include <atomic>
#include <string>

#include <duvizeziru/core/log.h>

#include "core/ffmpeg_log_bridge.h"
#include "core/log_sink.h"

extern "C" {
#include <libavutil/log.h>
}

namespace {

std::atomic<int32_t> g_level{ZE_FFMPEG_LOG_OFF};

// FFmpeg writes some messages in pieces: each thread collects its own until
// the line ends. The prefix state belongs to FFmpeg's line formatter.
struct PartialLine {
  std::string text;
  int printPrefix = 1;
};
thread_local PartialLine t_line;

int sinkLevelOf(int ffmpegLevel) {
  if (ffmpegLevel <= AV_LOG_ERROR) return ZE_LOG_ERROR;
  if (ffmpegLevel <= AV_LOG_WARNING) return ZE_LOG_WARNING;
  return ZE_LOG_INFO;
}

void deliver(int ffmpegLevel) {
  std::string& text = t_line.text;
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  if (!text.empty()) {
    std::string line = "FFmpeg: " + text;
    // An assertion aborts the process as soon as its message is logged.
    if (ffmpegLevel <= AV_LOG_PANIC)
      ZeLogEmitUrgent(sinkLevelOf(ffmpegLevel), line.c_str());
    else
      ZeLogEmit(sinkLevelOf(ffmpegLevel), line.c_str());
  }
  text.clear();
}

void bridge(void* component, int level, const char* format, va_list arguments) {
  if (level > g_level.load(std::memory_order_relaxed)) return;
  char piece[1024];
  PartialLine& line = t_line;
  av_log_format_line2(component, level, format, arguments, piece, sizeof piece, &line.printPrefix);
  // Nothing may unwind into FFmpeg's C frames: a line memory cannot hold is
  // dropped.
  try {
    line.text += piece;
    if (line.printPrefix || level <= AV_LOG_PANIC) deliver(level);
  } catch (const std::bad_alloc&) {
    line.text.clear();
  }
}

}  // namespace

void ZeInstallFFmpegLogBridge() { av_log_set_callback(&bridge); }

extern "C" void ZeSetFFmpegLogLevel(int32_t level) {
  g_level.store(level < ZE_FFMPEG_LOG_OFF ? ZE_FFMPEG_LOG_OFF : level);
}

extern "C" int32_t ZeGetFFmpegLogLevel(void) { return g_level.load(); }
