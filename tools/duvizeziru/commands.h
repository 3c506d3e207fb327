// The converter's commands; each returns the process exit status.
#pragma once

#include <atomic>
#include <string>

class CZeConversion;

// Exit statuses: 0 done, 1 failed, 2 bad command line; a run stopped by a
// signal exits 128 + its number (130 Ctrl-C, 143 SIGTERM).
enum { kExitOk = 0, kExitFailed = 1, kExitUsage = 2 };

struct CommandContext {
  int argc;
  char** argv;
  int first;                 // index of the command's first argument
  std::string programPath;   // argv[0]
  std::string cataloguePath; // --catalogue, or the installed one
  bool overwriteYes = false;  // -y/--overwrite before the command
  bool overwriteNo = false;   // -n/--no-overwrite before the command
};

int CmdFormats(CommandContext& c);
int CmdInfo(CommandContext& c);
int CmdConvert(CommandContext& c);
int CmdBatch(CommandContext& c);
int CmdSnapshot(CommandContext& c);
int CmdDecode(CommandContext& c);
int CmdProfiles(CommandContext& c);
int CmdProfile(CommandContext& c);

// Prints "duvizeziru: message" on stderr (with -v, the library's errors
// after it) and returns status.
int Fail(int status, const std::string& message);

// The exit status of a run the user stopped: 128 + the signal's number.
int InterruptedStatus();

// From now on the first Ctrl-C or SIGTERM sets g_stopConversion (and stops
// the running conversion) instead of ending the process; a second one ends
// it. For commands with an output to finish.
void CatchStopSignals();

// The first Ctrl-C's or SIGTERM's number; 0 before one came.
extern std::atomic<int> g_stopSignal;

// Set by the first Ctrl-C or SIGTERM: whatever runs stops taking frames,
// finishes its output and reports the interruption.
extern std::atomic<bool> g_stopConversion;
// The conversion the signal reaches while it runs (null when none does).
extern std::atomic<CZeConversion*> g_runningConversion;
