// A decoding thread that cannot be started (the process may start no more
// threads) fails StartDecoder, and the host's getters end at once instead of
// waiting for frames nobody decodes.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sstream>
#include <string>

#include <duvizeziru/core/lifecycle.h>
#include <duvizeziru/core/text.h>
#include <duvizeziru/decoder/decoder.h>

#include "decoder/decoding_support.h"
#include "support/child_view.h"
#include "support/test_paths.h"

namespace {

// The child's whole run; a hang past this ends it with SIGALRM.
const unsigned kWatchdogSeconds = 120;
const uid_t kUnprivilegedId = 65534;
const char kUnreachable[] = "unreachable";

// What a host sees of a decoder whose threads cannot start, then of the same
// decoder once threads can start again.
std::string hostView(const std::string& path) {
  if (access(path.c_str(), R_OK) != 0) return kUnreachable;
  ZeInitialiduVizezIru();
  CZeDecoder decoder(ZeUtf8ToUtf16(path).c_str());
  if (!decoder.VideoStreamValidate() || !decoder.AudioStreamValidate()) return "no streams";

  rlimit allowed{};
  getrlimit(RLIMIT_NPROC, &allowed);
  rlimit none = allowed;
  none.rlim_cur = 0;
  if (setrlimit(RLIMIT_NPROC, &none) != 0) return "cannot lower the limit";
  std::ostringstream view;
  view << "started " << decoder.StartDecoder();
  view << ", frames " << (decoder.GetNextVideoFrame() != nullptr)
       << (decoder.WaitNextAudioFrame(ZE_INFINITE) != nullptr);
  view << ", finished " << decoder.IsVideoFinished() << decoder.IsAudioFinished();

  setrlimit(RLIMIT_NPROC, &allowed);
  view << "; started " << decoder.StartDecoder();
  ZeDecodedTotals totals = ZePullEverything(decoder);
  view << ", frames " << (totals.videoFrames > 0) << (totals.audioSamples > 0);
  view << ", finished " << decoder.IsVideoFinished() << decoder.IsAudioFinished();
  return view.str();
}

// A thread limit applies to the whole process, and root ignores it: the
// child runs as nobody.
std::string hostViewAsNobody(const std::string& path) {
  if (getuid() == 0 && (setgid(kUnprivilegedId) != 0 || setuid(kUnprivilegedId) != 0))
    return "cannot drop root";
  return hostView(path);
}

TEST(DecoderThreadStart, ThreadsThatCannotStartEndTheKindAtOnce) {
  std::string path = ZeTestDataPath("decoder_mpeg2_ac3.mpg");
  int status = 0;
  std::string view = ZeChildView([&] { return hostViewAsNobody(path); }, kWatchdogSeconds, &status);
  ASSERT_FALSE(WIFSIGNALED(status)) << "the child hung or crashed: signal " << WTERMSIG(status);
  if (view == kUnreachable) GTEST_SKIP() << "the unprivileged user cannot read " << path;
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(view, "started 0, frames 00, finished 11; started 1, frames 11, finished 11");
}

}  // namespace
