// A disk that fills up during a conversion: writes fail part way. The muxer
// must say the file is not complete, and the converter must exit with an
// error and remove what it wrote; nothing may crash.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "robustness/pipeline.h"

namespace {

// Every write to /dev/full fails with "no space left on device".
TEST(FullDisk, MuxerWritingToDevFullReportsFailure) {
  ZeInitialiduVizezIru();
  for (ZeMuxerID container : {ZE_MUXER_MPG, ZE_MUXER_MP4, ZE_MUXER_MKV}) {
    SCOPED_TRACE(container);
    ZeTestVideo video;
    ZeTestAudio audio;
    auto profile = ZeMakeProfile(container, &video, &audio);
    std::u16string path = ZeWidePath("/dev/full");
    CZeMuxer muxer(path.c_str(), profile.get());
    if (muxer.isMuxerOK()) ZeWriteClip(muxer, 50, 176, 144, 48000, 2, 2.0);
    EXPECT_FALSE(muxer.finishMuxer());
  }
}

// The file-size limit stands in for a full disk: with SIGXFSZ ignored, a
// write past the limit fails with EFBIG as a write to a full disk fails
// with ENOSPC. The limit applies to the whole process, so the muxer runs in
// a child; its exit status says what finishMuxer() answered.
int MuxUnderFileSizeLimit(ZeMuxerID container, const std::string& out, rlim_t limitBytes) {
  pid_t child = fork();
  if (child == 0) {
    signal(SIGXFSZ, SIG_IGN);
    rlimit limit = {limitBytes, limitBytes};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(3);
    ZeTestVideo video;
    ZeTestAudio audio;
    auto profile = ZeMakeProfile(container, &video, &audio);
    std::u16string path = ZeWidePath(out);
    CZeMuxer muxer(path.c_str(), profile.get());
    if (muxer.isMuxerOK()) ZeWriteClip(muxer, 100, 176, 144, 48000, 2, 4.0);
    _exit(muxer.finishMuxer() ? 1 : 0);
  }
  int status = 0;
  if (waitpid(child, &status, 0) != child) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST(FullDisk, MuxerThatRunsOutOfSpaceReportsFailure) {
  ZeInitialiduVizezIru();
  for (ZeMuxerID container : {ZE_MUXER_MPG, ZE_MUXER_MP4, ZE_MUXER_MKV}) {
    SCOPED_TRACE(container);
    std::string out = ZeTestOutputPath("full-disk-" + std::to_string(container));
    // 0: finishMuxer() said false, as it must; 1: it called the cut file good.
    EXPECT_EQ(MuxUnderFileSizeLimit(container, out, 48 * 1024), 0);
  }
}

TEST(FullDisk, ConverterExitsWithAnErrorAndRemovesItsOutput) {
  for (const char* profile : {"mkv-h264-aac", "mp4-h264-aac", "mpg-mpeg2-mp2"}) {
    SCOPED_TRACE(profile);
    std::string out = ZeTestOutputPath(std::string("full-disk-convert-") + profile);
    int status = -1;
    // ulimit -f counts 512-byte blocks in this shell: 64 is 32 KB.
    std::string output = ZeRunCommand("sh -c \"trap '' XFSZ; ulimit -f 64; exec timeout -k 10 120 " +
                                          ZeConverterProgram() + " convert " +
                                          ZeShellQuote(ZeTestDataPath("demo-sample.mkv")) + " " + ZeShellQuote(out) +
                                          " --profile " + profile + " --progress none\" 2>&1",
                                      &status);
    EXPECT_EQ(status, 1) << output;
    EXPECT_FALSE(ZeHasSanitizerReport(output)) << output;
    EXPECT_NE(output.find("duvizeziru: "), std::string::npos) << output;
    EXPECT_FALSE(ZeFileExists(out)) << "the cut output was left behind";
  }
}

}  // namespace
