// What the robustness tests share: a host that drains a decoder, the
// converter program, and a watchdog that turns a hang into a clear failure.
#pragma once

#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include <duvizeziru/core/text.h>
#include <duvizeziru/decoder/decoder.h>
#include <duvizeziru/frames/audio_frame.h>
#include <duvizeziru/frames/subtitle_frame.h>
#include <duvizeziru/frames/video_frame.h>

#include "support/test_paths.h"

struct ZeDrainCounts {
  long long pictures = 0;
  long long audioFrames = 0;
  long long subtitles = 0;
};

// Takes frames in time order as a conversion does, giving each back at once,
// until both getters return null or limit frames were taken (0: no limit).
// Frames still held at the limit are given back too.
inline ZeDrainCounts ZeDrainDecoder(CZeDecoder& decoder, long long limit = 0) {
  ZeDrainCounts counts;
  CZeVideoFrame* video = decoder.GetNextVideoFrame();
  CZeAudioFrame* audio = decoder.GetNextAudioFrame();
  while ((video || audio) && (limit == 0 || counts.pictures + counts.audioFrames < limit)) {
    if (video && (!audio || video->GetTimestamp() <= audio->GetTimestamp())) {
      ++counts.pictures;
      video->SignalSemaSucceed();
      video = decoder.GetNextVideoFrame();
    } else {
      ++counts.audioFrames;
      audio->SignalSemaSucceed();
      audio = decoder.GetNextAudioFrame();
    }
    while (CZeSubtitleFrame* subtitle = decoder.GetNextSubtitleFrame()) {
      ++counts.subtitles;
      subtitle->SignalSemaSucceed();
    }
  }
  if (video) video->SignalSemaSucceed();
  if (audio) audio->SignalSemaSucceed();
  return counts;
}

inline std::u16string ZeWidePath(const std::string& path) { return ZeUtf8ToUtf16(path); }

inline std::string ZeConverterProgram() { return std::string(ZE_TEST_BINARY_DIR) + "/../bin/duvizeziru"; }

inline std::string ZeShellQuote(const std::string& s) { return ZeShellWord(s); }

inline bool ZeFileExists(const std::string& path) {
  struct stat s;
  return stat(path.c_str(), &s) == 0;
}

// True when a program's output carries a sanitizer's report.
inline bool ZeHasSanitizerReport(const std::string& output) {
  return output.find("Sanitizer") != std::string::npos || output.find("runtime error:") != std::string::npos;
}

// Aborts the test program, naming what it was doing, when one step takes
// longer than its limit: a hang then fails at once instead of at the test
// runner's much later time-out, and says which input hung.
class ZeHangWatch {
public:
  ZeHangWatch() : m_thread([this] { watch(); }) {}
  ~ZeHangWatch() {
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_quit = true;
    }
    m_wake.notify_all();
    m_thread.join();
  }
  ZeHangWatch(const ZeHangWatch&) = delete;
  ZeHangWatch& operator=(const ZeHangWatch&) = delete;

  void Start(const std::string& what, std::chrono::seconds limit) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_what = what;
    m_deadline = std::chrono::steady_clock::now() + limit;
    m_armed = true;
    m_wake.notify_all();
  }
  void Stop() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_armed = false;
  }

private:
  void watch() {
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_quit) {
      if (!m_armed) {
        m_wake.wait(lock);
      } else if (m_wake.wait_until(lock, m_deadline) == std::cv_status::timeout && m_armed &&
                 std::chrono::steady_clock::now() >= m_deadline) {
        fprintf(stderr, "hang: %s did not finish in time\n", m_what.c_str());
        abort();
      }
    }
  }

  std::mutex m_mutex;
  std::condition_variable m_wake;
  bool m_quit = false;
  bool m_armed = false;
  std::string m_what;
  std::chrono::steady_clock::time_point m_deadline;
  std::thread m_thread;
};
