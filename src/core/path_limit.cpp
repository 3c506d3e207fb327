/*
 * The strict comparison with PATH_MAX leaves one byte for the terminator.
 */
#include "core/path_limit.h"

#include <limits.h>

bool ZePathFitsSystem(const std::string& bytes, size_t suffixBytes) {
  return !bytes.empty() && bytes.size() + suffixBytes < PATH_MAX;
}
