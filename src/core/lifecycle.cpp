#include <duvizeziru/core/critical_section.h>
#include <duvizeziru/core/lifecycle.h>

#include <string.h>

#include <atomic>

#include "core/ffmpeg_log_bridge.h"

extern "C" {
#include <libavutil/error.h>
#include <libavutil/time.h>
}

namespace {

std::atomic<bool> g_initialized{false};
CZeCriticalSection* g_codecLock = nullptr;
// Per thread: the text lives until that thread asks again.
thread_local char t_errorText[260];

}  // namespace

extern "C" int ZeInitialiduVizezIru(void) {
  if (g_initialized.load()) return 1;
  g_codecLock = new CZeCriticalSection();
  // Current FFmpeg registers its codecs and formats by itself.
  // FFmpeg's own messages reach the library's sink only at the level a
  // host chose (none by default).
  ZeInstallFFmpegLogBridge();
  g_initialized.store(true);
  return 1;
}

extern "C" void ZeDeinitialiduVizezIru(void) {
  if (!g_initialized.load()) return;
  g_initialized.store(false);
  delete g_codecLock;
  g_codecLock = nullptr;
}

extern "C" void ZeEnterCodecLibCritical(void) {
  if (g_initialized.load()) g_codecLock->Enter();
}

extern "C" void ZeLeaveCodecLibCritical(void) {
  if (g_initialized.load()) g_codecLock->Leave();
}

extern "C" unsigned int ZeGetSystemTicks(void) {
  return static_cast<unsigned int>(static_cast<uint64_t>(av_gettime()) & 0xFFFFFFFFu);
}

extern "C" const char* ZeGetAVErrorDescri(int errorCode) {
  memset(t_errorText, 0, sizeof(t_errorText));
  av_strerror(errorCode, t_errorText, sizeof(t_errorText));
  return t_errorText;
}
