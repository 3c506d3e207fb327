// How long a path the library hands to the file system.
#pragma once

#include <stddef.h>

#include <string>

// Whether the path bytes, with suffixBytes more appended (the names of files written
// beside it), fits the system's path limit, terminator included. An empty
// path never fits.
bool ZePathFitsSystem(const std::string& bytes, size_t suffixBytes = 0);
