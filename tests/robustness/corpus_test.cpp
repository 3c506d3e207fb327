// Damaged media of every kind a user may hand the converter: each file must
// open or be refused, decode to its end and convert or fail with a clear
// error, without a crash, a hang or a sanitizer report, and a failed
// conversion leaves no output behind. The corpus is made by the build
// (tests/data/make-corpus.sh); every file is a case of its own, so that ctest
// runs them side by side and names the file that fails.
#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <string>
#include <vector>

#include "robustness/robustness_support.h"
#include "support/case_name.h"

namespace {

std::vector<std::string> CorpusFiles() {
  std::vector<std::string> files;
  if (DIR* dir = opendir(ZE_TEST_CORPUS_DIR)) {
    while (dirent* entry = readdir(dir))
      if (entry->d_name[0] != '.') files.push_back(entry->d_name);
    closedir(dir);
  }
  std::sort(files.begin(), files.end());
  return files;
}

std::string CorpusPath(const std::string& name) { return std::string(ZE_TEST_CORPUS_DIR) + "/" + name; }

// Opens the file as a host would and, when it opens, shows what a host shows
// before converting and decodes it to its end. True when it opened.
bool OpenAndDrain(const std::string& name) {
  std::u16string path = ZeWidePath(CorpusPath(name));
  CZeDecoder decoder(path.c_str());
  if (decoder.getLastError() != 0) return false;
  // What a host shows before converting reads the same damaged headers.
  EXPECT_NE(decoder.getDecoderDescri(), nullptr);
  decoder.GetFileLength();
  if (decoder.GetSubtitleStreamCount() > 0) decoder.SetSubtitleStreamIndex(0);
  decoder.StartDecoder();
  ZeDrainDecoder(decoder);
  // A finished decoder answers again with nothing.
  EXPECT_EQ(decoder.GetNextVideoFrame(), nullptr);
  EXPECT_EQ(decoder.GetNextAudioFrame(), nullptr);
  return true;
}

class CorpusFile : public ::testing::TestWithParam<std::string> {};

TEST_P(CorpusFile, OpensOrIsRefusedAndDecodesToItsEnd) { OpenAndDrain(GetParam()); }

struct CorpusConversion {
  int status = -1;
  std::string output;
  std::string target;
};

// Converts with a video profile; a source without pictures, which the video
// profile refuses, is tried again with an audio profile.
CorpusConversion Convert(const std::string& name) {
  CorpusConversion run;
  for (const char* profile : {"mkv-h264-aac --size 160x120", "mka"}) {
    std::string profileName(profile);
    run.target = ZeTestOutputPath("corpus_" + name + "." + profileName.substr(0, profileName.find_first_of("- ")));
    run.output = ZeRunCommand(ZeShellQuote(ZeConverterProgram()) + " convert " + ZeShellQuote(CorpusPath(name)) +
                                  " " + ZeShellQuote(run.target) + " --profile " + profile + " --progress none 2>&1",
                              &run.status);
    if (run.status != 1 || run.output.find("audio profiles:") == std::string::npos) break;
  }
  return run;
}

TEST_P(CorpusFile, ConvertsOrFailsWithoutLeavingAnOutput) {
  const std::string& name = GetParam();
  CorpusConversion run = Convert(name);
  SCOPED_TRACE(run.output);
  // 0 converted, 1 a clear failure; anything else is a crash (the shell's
  // 128 + signal), a hang or a sanitizer's exit.
  EXPECT_TRUE(run.status == 0 || run.status == 1) << "status " << run.status;
  EXPECT_FALSE(ZeHasSanitizerReport(run.output));
  if (run.status == 0) {
    int probe = -1;
    ZeRunCommand("ffprobe -v error -show_format " + ZeShellQuote(run.target) + " >/dev/null 2>&1", &probe);
    EXPECT_EQ(probe, 0) << "a conversion reported good wrote an unreadable file";
  } else {
    EXPECT_FALSE(ZeFileExists(run.target)) << "a failed conversion left its output";
    EXPECT_NE(run.output.find("duvizeziru:"), std::string::npos) << "a failure without a message";
  }
  // Intact media behind a wrong name is not damaged at all: it converts.
  if (name.find(".renamed.") != std::string::npos) {
    std::u16string path = ZeWidePath(CorpusPath(name));
    CZeDecoder decoder(path.c_str());
    if (decoder.getLastError() == 0 && decoder.GetVideoStreamCount() + decoder.GetAudioStreamCount() > 0) {
      EXPECT_EQ(run.status, 0) << "an intact file refused for its name";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Damaged, CorpusFile, ::testing::ValuesIn(CorpusFiles()), ZeNameOfText());

// The corpus is whole, and most damage leaves a file that still opens: the
// decoding paths ran, not only the refusals.
TEST(Corpus, MostDamagedFilesStillOpen) {
  std::vector<std::string> files = CorpusFiles();
  ASSERT_GT(files.size(), 100u);
  int opened = 0;
  for (const std::string& name : files) {
    std::u16string path = ZeWidePath(CorpusPath(name));
    CZeDecoder decoder(path.c_str());
    opened += decoder.getLastError() == 0;
  }
  EXPECT_GT(opened, static_cast<int>(files.size()) / 2);
}

}  // namespace
