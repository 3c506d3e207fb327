/*
 * Builds clips with shell commands and hands out their paths, making a file only when it is not
 * there yet. A DPG request first obtains the source clip, then has the converter turn it into a
 * DPG at the wanted frame rate. Both steps take the same lock file, one after the other, in a
 * folder named after the converter's modification time.
 */
#include "support/dpg_fixture.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <map>
#include <mutex>

#include "support/test_paths.h"

namespace {

std::string converter() { return std::string(ZE_TEST_BINARY_DIR) + "/../bin/duvizeziru"; }

// A rebuilt converter writes its DPG files afresh.
std::string folder() {
  struct stat st = {};
  stat(converter().c_str(), &st);
  std::string dir = std::string(ZE_TEST_BINARY_DIR) + "/dpg-fixture-" + std::to_string(st.st_mtime);
  mkdir(dir.c_str(), 0755);
  return dir;
}

// Runs command under the folder's lock unless path exists already.
std::string makeOnce(const std::string& path, const std::string& command) {
  int status = -1;
  // The -s test wants a file with content, so an empty leftover is made again.
  std::string script = "[ -s " + ZeShellWord(path) + " ] || { " + command + "; }";
  std::string out = ZeRunCommand("flock " + ZeShellWord(folder() + "/.lock") + " sh -c " + ZeShellWord(script) + " 2>&1",
                                 &status);
  EXPECT_EQ(status, 0) << out;
  return status == 0 ? path : std::string();
}

}  // namespace

std::string ZeDpgFixtureSource() {
  std::string path = folder() + "/source.mkv";
  // The clip is written under a temporary name and renamed only on success, so an interrupted run
  // leaves nothing that the -s test would accept.
  return makeOnce(path, "ffmpeg -nostdin -v error -y -f lavfi -i testsrc=s=320x240:r=24:d=4 -f lavfi -i "
                        "sine=f=440:sample_rate=48000:d=4 -c:v ffv1 -c:a flac " + ZeShellWord(path + ".tmp.mkv") +
                        " && mv " + ZeShellWord(path + ".tmp.mkv") + " " + ZeShellWord(path));
}

std::string ZeDpgFixture(int framesPerSecond) {
  std::string source = ZeDpgFixtureSource();
  // The failure was already reported by makeOnce, so nothing is added here.
  if (source.empty()) return "";
  std::string path = folder() + "/clip-" + std::to_string(framesPerSecond) + ".dpg";
  std::string temporary = folder() + "/making-" + std::to_string(framesPerSecond) + ".dpg";
  return makeOnce(path, ZeShellWord(converter()) + " -y convert " + ZeShellWord(source) + " " + ZeShellWord(temporary) +
                            " --profile dpg --frame-rate " + std::to_string(framesPerSecond) +
                            " --progress none && mv " + ZeShellWord(temporary) + " " + ZeShellWord(path));
}
