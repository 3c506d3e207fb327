// The converter's commands; each returns the process exit status.
#pragma once

#include <string>

// Exit statuses: 0 done, 1 failed, 2 bad command line, 130 interrupted.
enum { kExitOk = 0, kExitFailed = 1, kExitUsage = 2, kExitInterrupted = 130 };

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

// Prints "duvizeziru: message" on stderr and returns status.
int Fail(int status, const std::string& message);
