// Deep folders for tests of paths far beyond other platforms' limits.
#pragma once

#include <stddef.h>

#include <string>

// A file path of exactly totalBytes, ending in extension, inside the test
// output folder: its folders (each name at most 200 bytes, under the system's
// name limit) exist, the file does not. tag keeps tests that run at once apart.
std::string ZeLongTestPath(const std::string& tag, size_t totalBytes, const std::string& extension);
