// Runs a piece of a test in a child process and brings back what it saw, so
// that a hang ends with the child (a watchdog alarm) instead of holding up
// the suite, and process-wide limits stay in the child.
#pragma once

#include <functional>
#include <string>

// Forks; the child arms a SIGALRM watchdogSeconds away, runs body and sends
// its text back. *status is the child's wait status.
std::string ZeChildView(const std::function<std::string()>& body, unsigned watchdogSeconds, int* status);
