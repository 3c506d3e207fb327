// What the converter tells about itself: the command list, each command's
// options, and the versions it runs on.
#pragma once

#include <stdio.h>

#include <string>

// The overview: global options and one line per command.
void PrintUsage(FILE* out);
// One command's synopsis and options; false when there is no such command.
bool PrintCommandHelp(const std::string& command, FILE* out);
// The converter's, the library's and FFmpeg's versions.
void PrintVersion(FILE* out);
