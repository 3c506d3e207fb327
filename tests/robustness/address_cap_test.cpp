// The converter with too little memory: wherever the allocations start to
// fail (opening, the encoder, the decoder's frames, FFmpeg's own threads),
// the run ends by itself, exits 1 saying why or 0 with an output a reader
// opens, and never hangs, aborts or crashes.
#include <gtest/gtest.h>

#include <string>

#include "robustness/pipeline.h"
#include "support/address_limit.h"

namespace {

// Address-space caps in KiB around the sizes at which this clip's
// conversion starts to fail in its different stages.
const long kCapsKiB[] = {300000, 340000, 380000, 420000, 460000, 500000,
                         550000, 600000, 650000, 700000, 800000};
const char* const kProfiles[] = {"mpg-mpeg2-mp2", "avi-xvid-mp3"};
// A run that has not ended by then is killed: it hung.
const int kWatchdogSeconds = 120;
const int kKilledByWatchdog = 137;

TEST(AddressCap, ConverterWithoutMemoryEndsWithAnAnswer) {
  if (!ZeAddressLimitWorks()) GTEST_SKIP() << "an address-space cap cannot work under a sanitizer";
  for (const char* profile : kProfiles) {
    for (long cap : kCapsKiB) {
      SCOPED_TRACE(std::string(profile) + " under ulimit -v " + std::to_string(cap));
      std::string out = ZeTestOutputPath("address-cap-" + std::to_string(cap) + "-" + profile);
      int status = -1;
      std::string output = ZeRunCommand(
          "sh -c \"ulimit -v " + std::to_string(cap) + "; exec timeout -s KILL " +
              std::to_string(kWatchdogSeconds) + " " + ZeConverterProgram() + " -y convert " +
              ZeShellQuote(ZeTestDataPath("demo-sample.mkv")) + " " + ZeShellQuote(out) +
              " --profile " + profile + " --progress none\" 2>&1",
          &status);
      ASSERT_NE(status, kKilledByWatchdog) << "the converter hung\n" << output;
      ASSERT_TRUE(status == 0 || status == 1) << "ended by a signal or an abort\n" << output;
      if (status == 1) {
        EXPECT_NE(output.find("duvizeziru: cannot convert"), std::string::npos) << output;
        EXPECT_FALSE(ZeFileExists(out)) << "a failed run left its output";
      } else {
        EXPECT_NE(output.find("duvizeziru: wrote"), std::string::npos) << output;
        int probed = -1;
        std::string streams = ZeRunCommand("ffprobe -v error -show_entries stream=codec_type -of csv=p=0 " +
                                               ZeShellQuote(out) + " 2>&1",
                                           &probed);
        EXPECT_EQ(probed, 0) << streams;
        EXPECT_NE(streams.find("video"), std::string::npos) << streams;
      }
    }
  }
}

}  // namespace
