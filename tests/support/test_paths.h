// Where the tests find fixtures and put their outputs.
#pragma once

#include <string>

// A fixture in tests/data/.
std::string ZeTestDataPath(const std::string& name);
// A fresh path in the build tree for a test's output (the folder exists).
std::string ZeTestOutputPath(const std::string& name);
// Runs a shell command, returns its standard output; exit status in *status.
std::string ZeRunCommand(const std::string& command, int* status = nullptr);
