// duvizeziru: the command-line converter.
#include <signal.h>
#include <stdlib.h>
#include <stdio.h>
#include <string.h>

#include <atomic>
#include <string>

#include <duvizeziru/catalogue/catalogue.h>
#include <duvizeziru/conversion/conversion.h>
#include <duvizeziru/core/lifecycle.h>

#include "commands.h"
#include "help.h"
#include "library_log.h"

std::atomic<bool> g_stopConversion{false};
std::atomic<CZeConversion*> g_runningConversion{nullptr};
std::atomic<int> g_stopSignal{0};

namespace {

// The first Ctrl-C (or SIGTERM) finishes the output cleanly; a second one
// ends at once.
void onStopSignal(int signalNumber) {
  g_stopSignal.store(signalNumber);
  g_stopConversion.store(true);
  if (CZeConversion* running = g_runningConversion.load()) running->requestStop();
  signal(SIGINT, SIG_DFL);
  signal(SIGTERM, SIG_DFL);
}

// `COMMAND --help` (or -h) anywhere before `--`.
bool asksForHelp(const CommandContext& c) {
  for (int i = c.first; i < c.argc; ++i) {
    std::string arg = c.argv[i];
    if (arg == "--") return false;
    if (arg == "--help" || arg == "-h") return true;
  }
  return false;
}

int dispatch(const std::string& command, CommandContext& context) {
  if (command == "formats") return CmdFormats(context);
  if (command == "info") return CmdInfo(context);
  if (command == "convert") return CmdConvert(context);
  if (command == "batch") return CmdBatch(context);
  if (command == "snapshot") return CmdSnapshot(context);
  if (command == "decode") return CmdDecode(context);
  if (command == "profiles") return CmdProfiles(context);
  if (command == "profile") return CmdProfile(context);
  fprintf(stderr, "duvizeziru: unknown command '%s'\n", command.c_str());
  PrintUsage(stderr);
  return kExitUsage;
}

// `help` alone or `help COMMAND`.
int help(const CommandContext& context) {
  if (context.first >= context.argc) {
    PrintUsage(stdout);
    return kExitOk;
  }
  if (PrintCommandHelp(context.argv[context.first], stdout)) return kExitOk;
  return Fail(kExitUsage, std::string("unknown command '") + context.argv[context.first] + "'");
}

}  // namespace

int Fail(int status, const std::string& message) {
  fprintf(stderr, "duvizeziru: %s\n", message.c_str());
  FlushLibraryErrors();
  return status;
}

void CatchStopSignals() {
  signal(SIGINT, onStopSignal);
  signal(SIGTERM, onStopSignal);
}

int InterruptedStatus() {
  int signalNumber = g_stopSignal.load();
  return 128 + (signalNumber ? signalNumber : SIGINT);
}

int main(int argc, char** argv) {
  CommandContext context{argc, argv, 1, argv[0], ""};
  int verbosity = 0;
  while (context.first < argc && argv[context.first][0] == '-') {
    std::string arg = argv[context.first];
    if (arg == "-v" || arg == "--verbose") {
      ++verbosity;
    } else if (arg == "--catalogue" && context.first + 1 < argc) {
      context.cataloguePath = argv[++context.first];
    } else if (arg == "-h" || arg == "--help") {
      PrintUsage(stdout);
      return kExitOk;
    } else if (arg == "--version") {
      PrintVersion(stdout);
      return kExitOk;
    } else if (arg == "-y" || arg == "--overwrite") {
      context.overwriteYes = true;
    } else if (arg == "-n" || arg == "--no-overwrite") {
      context.overwriteNo = true;
    } else {
      fprintf(stderr, "duvizeziru: unknown option %s\n", arg.c_str());
      PrintUsage(stderr);
      return kExitUsage;
    }
    ++context.first;
  }
  if (context.first >= argc) {
    PrintUsage(stderr);
    return kExitUsage;
  }
  std::string command = argv[context.first++];
  if (command == "help") return help(context);
  if (asksForHelp(context)) {
    if (PrintCommandHelp(command, stdout)) return kExitOk;
    return Fail(kExitUsage, "unknown command '" + command + "'");
  }
  if (context.cataloguePath.empty()) context.cataloguePath = ZeDefaultCataloguePath();

  InstallLibraryLog(verbosity);
  // SVT-AV1 writes its banner and settings straight to the terminal; it
  // reads its level from the environment, set before any thread starts. A
  // level the user set stays.
  if (verbosity < 2) setenv("SVT_LOG", "1", 0);
  ZeInitialiduVizezIru();
  // Commands that only read (info, decode, the search of a snapshot) have
  // nothing to finish: the first Ctrl-C or SIGTERM ends them at once, also
  // when the shell that started them in the background ignored Ctrl-C.
  if (command == "convert" || command == "batch" || command == "profile") {
    CatchStopSignals();
  } else {
    signal(SIGINT, SIG_DFL);
    signal(SIGTERM, SIG_DFL);
  }
  int rc = dispatch(command, context);
  if (rc == kExitOk) {
    ForgetLibraryErrors();
  } else {
    FlushLibraryErrors();
  }
  ZeDeinitialiduVizezIru();
  return rc;
}
