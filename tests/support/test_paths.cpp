#include "support/test_paths.h"

#include <stdio.h>
#include <sys/stat.h>
#include <sys/wait.h>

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

std::string ZeRunCommand(const std::string& command, int* status) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) {
    if (status) *status = -1;
    return out;
  }
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof(buffer), pipe)) > 0) out.append(buffer, n);
  int rc = pclose(pipe);
  if (status) *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  return out;
}
