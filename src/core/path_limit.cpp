#include "core/path_limit.h"

#include <limits.h>

bool ZePathFitsSystem(const std::string& utf8, size_t suffixBytes) {
  return !utf8.empty() && utf8.size() + suffixBytes < PATH_MAX;
}
