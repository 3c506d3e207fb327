#include "support/long_path.h"

#include <stdio.h>
#include <sys/stat.h>

#include <algorithm>

#include "support/test_paths.h"

std::string ZeLongTestPath(const std::string& tag, size_t totalBytes, const std::string& extension) {
  const size_t kLongestName = 200;
  std::string path = ZeTestOutputPath(tag);
  mkdir(path.c_str(), 0755);
  // Folders while more than one name's worth is left; the rest is the file.
  while (totalBytes > path.size() + 1 + kLongestName) {
    size_t name = std::min(kLongestName, totalBytes - path.size() - 1 - kLongestName);
    path += "/" + std::string(std::max<size_t>(name, 1), 'd');
    mkdir(path.c_str(), 0755);
  }
  path += "/" + std::string(totalBytes - path.size() - 1 - extension.size(), 'f') + extension;
  remove(path.c_str());
  return path;
}
