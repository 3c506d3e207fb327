// Damaged media of every kind a user may hand the converter: each file must
// open or be refused, decode to its end and convert or fail with a clear
// error, without a crash, a hang or a sanitizer report, and a failed
// conversion leaves no output behind.
#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <future>
#include <string>
#include <vector>

#include "robustness/robustness_support.h"

namespace {

class Corpus : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    s_dir = std::string(ZE_TEST_BINARY_DIR) + "/corpus";
    int status = -1;
    std::string output = ZeRunCommand(ZeShellQuote(ZeTestDataPath("make-corpus.sh")) + " " + ZeShellQuote(s_dir) +
                                          " 2>&1",
                                      &status);
    ASSERT_EQ(status, 0) << output;
    DIR* dir = opendir(s_dir.c_str());
    ASSERT_NE(dir, nullptr);
    while (dirent* entry = readdir(dir))
      if (entry->d_name[0] != '.') s_files.push_back(entry->d_name);
    closedir(dir);
    std::sort(s_files.begin(), s_files.end());
  }

  static std::string s_dir;
  static std::vector<std::string> s_files;
};

std::string Corpus::s_dir;
std::vector<std::string> Corpus::s_files;

TEST_F(Corpus, EveryFileOpensOrIsRefusedAndDecodesToItsEnd) {
  ASSERT_GT(s_files.size(), 100u);
  ZeHangWatch watch;
  int opened = 0;
  for (const std::string& name : s_files) {
    SCOPED_TRACE(name);
    std::u16string path = ZeWidePath(s_dir + "/" + name);
    watch.Start("decoding " + name, std::chrono::seconds(60));
    {
      CZeDecoder decoder(path.c_str());
      if (decoder.getLastError() == 0) {
        ++opened;
        // What a host shows before converting reads the same damaged headers.
        EXPECT_NE(decoder.getDecoderDescri(), nullptr);
        decoder.GetFileLength();
        if (decoder.GetSubtitleStreamCount() > 0) decoder.SetSubtitleStreamIndex(0);
        decoder.StartDecoder();
        ZeDrainDecoder(decoder);
        // A finished decoder answers again with nothing.
        EXPECT_EQ(decoder.GetNextVideoFrame(), nullptr);
        EXPECT_EQ(decoder.GetNextAudioFrame(), nullptr);
      }
    }
    watch.Stop();
  }
  // Most damage leaves a file that still opens: the decoding paths ran.
  EXPECT_GT(opened, static_cast<int>(s_files.size()) / 2);
}

struct ConversionResult {
  std::string name;
  int status = -1;
  std::string output;
  bool outputExists = false;
  bool outputReadable = false;
};

// One conversion under a time limit that only a hang reaches. Sources with
// no picture are refused by a video profile and get an audio profile instead.
ConversionResult Convert(const std::string& dir, const std::string& name, const std::string& outDir) {
  ConversionResult r;
  r.name = name;
  std::string in = ZeShellQuote(dir + "/" + name);
  for (const char* profile : {"mkv-h264-aac --size 160x120", "mka"}) {
    std::string out = outDir + "/" + name + (std::string(profile) == "mka" ? ".mka" : ".mkv");
    r.output = ZeRunCommand("timeout -k 10 180 " + ZeShellQuote(ZeConverterProgram()) + " convert " + in + " " +
                                ZeShellQuote(out) + " --profile " + profile + " 2>&1",
                            &r.status);
    r.outputExists = ZeFileExists(out);
    if (r.status == 0) {
      int probe = -1;
      ZeRunCommand("ffprobe -v error -show_format " + ZeShellQuote(out) + " >/dev/null 2>&1", &probe);
      r.outputReadable = probe == 0;
    }
    if (r.status != 1 || r.output.find("audio profiles:") == std::string::npos) break;
  }
  return r;
}

TEST_F(Corpus, EveryFileConvertsOrFailsWithoutLeavingAnOutput) {
  std::string outDir = std::string(ZE_TEST_BINARY_DIR) + "/corpus-out";
  ZeRunCommand("rm -rf " + ZeShellQuote(outDir) + " && mkdir -p " + ZeShellQuote(outDir));
  // Conversions are separate programs: run a few at once to keep this short.
  const size_t parallel = std::max(2u, std::min(8u, std::thread::hardware_concurrency()));
  std::vector<ConversionResult> results;
  for (size_t first = 0; first < s_files.size(); first += parallel) {
    std::vector<std::future<ConversionResult>> batch;
    for (size_t i = first; i < std::min(s_files.size(), first + parallel); ++i)
      batch.push_back(std::async(std::launch::async, Convert, s_dir, s_files[i], outDir));
    for (auto& f : batch) results.push_back(f.get());
  }
  int converted = 0;
  for (const ConversionResult& r : results) {
    SCOPED_TRACE(r.name + "\n" + r.output);
    // 0 converted, 1 a clear failure; anything else is a crash (the shell's
    // 128 + signal), a hang (timeout's 124 or 137) or a sanitizer's exit.
    EXPECT_TRUE(r.status == 0 || r.status == 1) << "status " << r.status;
    EXPECT_FALSE(ZeHasSanitizerReport(r.output));
    if (r.status == 0) {
      ++converted;
      EXPECT_TRUE(r.outputReadable) << "a conversion reported good wrote an unreadable file";
    } else {
      EXPECT_FALSE(r.outputExists) << "a failed conversion left its output";
      EXPECT_NE(r.output.find("duvizeziru:"), std::string::npos) << "a failure without a message";
    }
  }
  EXPECT_GT(converted, static_cast<int>(results.size()) / 3);
}

}  // namespace
