/*
 * Runs the disc script through the shell and returns the paths below its output folder. The
 * folder's name carries a hash of the script's text, and its mere existence marks the discs as
 * made.
 */
#include "support/dvd_fixture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>

#include "support/test_paths.h"

namespace {

// A changed script makes its discs afresh.
std::string scriptStamp(const std::string& script) {
  std::ifstream in(script, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return std::to_string(std::hash<std::string>()(text));
}

ZeDvdFixture make() {
  std::string script = ZeTestDataPath("make-dvd.sh");
  std::string dir = std::string(ZE_TEST_BINARY_DIR) + "/dvd-fixture-" + scriptStamp(script);
  int status = -1;
  // The lock file lies beside the folder, not in it: putting it inside would need the folder to
  // exist first, and the -d test would then skip the script.
  std::string out = ZeRunCommand("flock " + ZeShellWord(dir + ".lock") + " sh -c " +
                                     ZeShellWord("[ -d " + ZeShellWord(dir) + " ] || " + ZeShellWord(script) + " " +
                                            ZeShellWord(dir)) +
                                     " 2>&1",
                                 &status);
  EXPECT_EQ(status, 0) << out;
  if (status != 0) return {};
  return {dir + "/disc", dir + "/disc.iso", dir + "/split", dir + "/joined", dir + "/hostile"};
}

}  // namespace

const ZeDvdFixture& ZeDvdFixtures() {
  // Made once per process; a failed result is kept as well.
  static const ZeDvdFixture fixture = make();
  return fixture;
}
