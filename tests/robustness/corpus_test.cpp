// Damaged media of every kind a user may hand the converter: each file must
// open or be refused, decode to its end and convert or fail with a clear
// error, without a crash, a hang or a sanitizer report, and a failed
// conversion leaves no output behind.
#include <gtest/gtest.h>

#include <ctype.h>
#include <dirent.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <thread>
#include <string>
#include <vector>

#include "robustness/robustness_support.h"

namespace {

class Corpus : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    // ctest runs each test in a process of its own, at the same time: each
    // makes (and first wipes) a corpus of its own.
    std::string run = GTEST_FLAG_GET(filter);
    for (char& c : run)
      if (!isalnum(static_cast<unsigned char>(c))) c = '_';
    s_dir = std::string(ZE_TEST_BINARY_DIR) + "/corpus-" + run;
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

std::string ReadText(const std::string& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// What convert_corpus.sh wrote about one file.
ConversionResult ReadResult(const std::string& outDir, const std::string& name) {
  ConversionResult r;
  r.name = name;
  r.output = ReadText(outDir + "/" + name + ".log");
  std::ifstream in(outDir + "/" + name + ".result");
  std::string key;
  int value = 0;
  while (in >> key >> value) {
    if (key == "status") r.status = value;
    if (key == "exists") r.outputExists = value != 0;
    if (key == "readable") r.outputReadable = value != 0;
  }
  return r;
}

TEST_F(Corpus, EveryFileConvertsOrFailsWithoutLeavingAnOutput) {
  std::string outDir = std::string(ZE_TEST_BINARY_DIR) + "/corpus-out";
  // The conversions run from one script, a few at once: starting each from
  // this (possibly sanitized, hence large) process would cost more than the
  // conversions themselves.
  const unsigned jobs = std::max(2u, std::min(8u, std::thread::hardware_concurrency()));
  int status = -1;
  std::string script = std::string(ZE_TEST_DATA_DIR) + "/../robustness/convert_corpus.sh";
  std::string log = ZeRunCommand(ZeShellQuote(script) + " " + ZeShellQuote(ZeConverterProgram()) + " " +
                                     ZeShellQuote(s_dir) + " " + ZeShellQuote(outDir) + " " +
                                     std::to_string(jobs) + " 2>&1",
                                 &status);
  ASSERT_EQ(status, 0) << log;
  std::vector<ConversionResult> results;
  for (const std::string& name : s_files) results.push_back(ReadResult(outDir, name));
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
