// Where the tests find fixtures and put their outputs.
#pragma once

#include <string>

// A fixture in tests/data/.
std::string ZeTestDataPath(const std::string& name);
// A fresh path in the build tree for a test's output (the folder exists).
std::string ZeTestOutputPath(const std::string& name);
// s as one shell word, quoted.
std::string ZeShellWord(const std::string& s);
// Runs a shell command, returns its standard output; exit status in *status.
// A command still running when the test's time is nearly up is stopped with
// everything it started, and the test fails naming it (*status is then 124).
std::string ZeRunCommand(const std::string& command, int* status = nullptr);
