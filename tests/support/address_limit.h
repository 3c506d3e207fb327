// Runs a piece of a test in a child process whose address space is capped
// a little above what it uses already, so that the next large allocations
// fail the way they do on a machine out of memory.
#pragma once

#include <functional>
#include <string>

// The sanitizers reserve terabytes of address space: a cap cannot work
// under them.
bool ZeAddressLimitWorks();

struct ZeChildOutcome {
  bool exited = false;  // ended by itself (not by a signal, not by the watchdog)
  int status = -1;      // its exit status when it exited
  int signal = 0;       // the signal that ended it otherwise
  bool timedOut = false;
};

// Forks; the child runs prepare(), caps its address space at its current
// size plus headroomBytes, runs body() and exits with body's result. The
// parent waits up to watchdogSeconds, then kills it.
ZeChildOutcome ZeRunWithAddressLimit(const std::function<void()>& prepare,
                                     const std::function<int()>& body, long headroomBytes,
                                     int watchdogSeconds);
