// A decoder whose threads cannot make frames (memory ran out) ends those
// kinds with an error the host sees, instead of trying again while the host
// waits for ever, and decodes again after a seek once memory is back.
//
// This program replaces operator new: while the switch is on, every C++
// allocation on a thread other than the test's own fails, as it does for the
// decoding threads when memory runs out. FFmpeg allocates with malloc and
// is not touched.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/wait.h>

#include <atomic>
#include <new>
#include <sstream>
#include <string>
#include <thread>

#include <duvizeziru/core/lifecycle.h>
#include <duvizeziru/core/text.h>
#include <duvizeziru/decoder/decoder.h>

#include "decoder/decoding_support.h"
#include "support/child_view.h"
#include "support/test_paths.h"

namespace {

std::atomic<bool> g_failOtherThreads{false};
std::thread::id g_hostThread;

// The child's whole run; a hang past this ends it with SIGALRM.
const unsigned kWatchdogSeconds = 120;

}  // namespace

void* operator new(size_t size) {
  if (g_failOtherThreads.load(std::memory_order_relaxed) && std::this_thread::get_id() != g_hostThread)
    throw std::bad_alloc();
  if (void* p = malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](size_t size) { return ::operator new(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept {
  try {
    return ::operator new(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void* operator new[](size_t size, const std::nothrow_t& tag) noexcept { return ::operator new(size, tag); }
// Every form of delete frees what the forms above took from malloc; the
// compiler, seeing the plain operator new, would take free for a mismatch.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept { free(p); }
void operator delete[](void* p) noexcept { free(p); }
void operator delete(void* p, size_t) noexcept { free(p); }
void operator delete[](void* p, size_t) noexcept { free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { free(p); }
#pragma GCC diagnostic pop

namespace {

// What a host sees of a decoder whose threads have no memory for frames,
// then after a seek with memory back.
std::string hostView(const std::string& path) {
  ZeInitialiduVizezIru();
  CZeDecoder decoder(ZeUtf8ToUtf16(path).c_str());
  if (!decoder.VideoStreamValidate() || !decoder.AudioStreamValidate()) return "no streams";
  std::ostringstream view;
  g_hostThread = std::this_thread::get_id();
  g_failOtherThreads = true;
  view << "started " << decoder.StartDecoder();
  view << ", frames " << (decoder.GetNextVideoFrame() != nullptr)
       << (decoder.WaitNextAudioFrame(ZE_INFINITE) != nullptr);
  view << ", finished " << decoder.IsVideoFinished() << decoder.IsAudioFinished();
  view << ", failed " << decoder.DecodingFailed(ZE_STREAM_KIND_VIDEO)
       << decoder.DecodingFailed(ZE_STREAM_KIND_AUDIO);

  g_failOtherThreads = false;
  view << "; seek " << decoder.SeekMediaFile(0);
  ZeDecodedTotals totals = ZePullEverything(decoder);
  view << ", frames " << (totals.videoFrames > 0) << (totals.audioSamples > 0);
  view << ", failed " << decoder.DecodingFailed(ZE_STREAM_KIND_VIDEO)
       << decoder.DecodingFailed(ZE_STREAM_KIND_AUDIO);
  return view.str();
}

TEST(FrameAllocation, KindsWithoutMemoryForFramesEndWithAnError) {
  int status = 0;
  std::string path = ZeTestDataPath("decoder_mpeg2_ac3.mpg");
  std::string view = ZeChildView([&] { return hostView(path); }, kWatchdogSeconds, &status);
  ASSERT_FALSE(WIFSIGNALED(status)) << "the child hung or crashed: signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(view, "started 1, frames 00, finished 11, failed 11; seek 1, frames 11, failed 00");
}

}  // namespace
