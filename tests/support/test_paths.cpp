#include "support/test_paths.h"

#include <gtest/gtest.h>

#include <stdio.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>

#include "support/test_deadline.h"

namespace {

// Left for the test to report a command stopped for its time.
constexpr int kReportSeconds = 3;

}  // namespace

std::string ZeTestDataPath(const std::string& name) {
  return std::string(ZE_TEST_DATA_DIR) + "/" + name;
}

std::string ZeTestOutputPath(const std::string& name) {
  std::string dir = std::string(ZE_TEST_BINARY_DIR) + "/out";
  mkdir(dir.c_str(), 0755);
  std::string path = dir + "/" + name;
  remove(path.c_str());
  return path;
}

std::string ZeShellWord(const std::string& s) {
  std::string quoted = "'";
  for (char c : s) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

std::string ZeRunCommand(const std::string& command, int* status) {
  // timeout(1) runs the command in a process group of its own and stops the
  // whole group: the converter and whatever the shell line started with it.
  const int left = ZeTestSecondsLeft();
  const int limit = left < 0 ? 0 : std::max(1, left - kReportSeconds);
  const std::string line =
      limit > 0 ? "timeout -k 3 " + std::to_string(limit) + " sh -c " + ZeShellWord(command) : command;
  const auto start = std::chrono::steady_clock::now();
  std::string out;
  FILE* pipe = popen(line.c_str(), "r");
  if (!pipe) {
    if (status) *status = -1;
    return out;
  }
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof(buffer), pipe)) > 0) out.append(buffer, n);
  int rc = pclose(pipe);
  int code = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  const auto spent = std::chrono::steady_clock::now() - start;
  if (limit > 0 && (code == 124 || code == 137) && spent >= std::chrono::seconds(limit)) {
    ADD_FAILURE() << "stopped after " << limit << " s, the rest of the test's time: " << command;
    code = 124;
  }
  if (status) *status = code;
  return out;
}
