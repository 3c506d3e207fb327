// duvizeziru: the command-line converter.
#include <signal.h>
#include <stdio.h>
#include <string.h>

#include <string>

#include <duvizeziru/core/lifecycle.h>
#include <duvizeziru/core/log.h>

#include "catalogue.h"
#include "commands.h"
#include "conversion.h"

namespace {

bool g_verbose = false;

// Library messages: errors always, warnings and information with -v.
void logSink(int level, const char* message, void*) {
  if (level != ZE_LOG_ERROR && !g_verbose) return;
  const char* kind = level == ZE_LOG_ERROR ? "error" : level == ZE_LOG_WARNING ? "warning" : "info";
  fprintf(stderr, "duvizeziru: library %s: %s\n", kind, message);
}

// The first Ctrl-C finishes the output cleanly; a second one ends at once.
void onInterrupt(int) {
  g_stopConversion.store(true);
  signal(SIGINT, SIG_DFL);
  signal(SIGTERM, SIG_DFL);
}

int usage(FILE* out) {
  fprintf(out,
          "usage: duvizeziru [-v] [--catalogue FILE] COMMAND [ARGS]\n"
          "\n"
          "commands:\n"
          "  info FILE [--json]                   streams, codecs, sizes, rates, lengths\n"
          "  convert IN OUT [OPTIONS]             convert one file (see below)\n"
          "  batch --profile NAME --output-dir DIR [--jobs N] [OPTIONS] IN...\n"
          "                                       convert many files, N at a time\n"
          "  snapshot IN OUT.png [--at SECONDS]   save one picture as PNG\n"
          "  decode IN                            decode every chosen stream, report counts and speed\n"
          "  profiles [--json]                    the output profiles\n"
          "  profile save NAME FILE               store a profile as a blob\n"
          "  profile show FILE [--json]           what a profile blob holds\n"
          "  formats                              the input file types\n"
          "\n"
          "convert options:\n"
          "  --profile NAME | --profile-blob FILE   output profile (default mp4-h264-aac)\n"
          "  --size WxH  --bitrate BPS  --audio-bitrate BPS\n"
          "  --quality highest|high|normal|low|lowest  --frame-rate FPS\n"
          "  --audio-stream N  --subtitle-stream N  (N counts the streams of that kind from 0)\n"
          "  --burn-subtitles  --deinterlace  --start SECONDS  --duration SECONDS\n"
          "  --progress bar|json|none\n"
          "  -y, --overwrite | -n, --no-overwrite   replace an existing output, or never\n"
          "                                       (also for batch and snapshot)\n");
  return out == stdout ? kExitOk : kExitUsage;
}

}  // namespace

int Fail(int status, const std::string& message) {
  fprintf(stderr, "duvizeziru: %s\n", message.c_str());
  return status;
}

int main(int argc, char** argv) {
  CommandContext context{argc, argv, 1, argv[0], ""};
  while (context.first < argc && argv[context.first][0] == '-') {
    std::string arg = argv[context.first];
    if (arg == "-v" || arg == "--verbose") {
      g_verbose = true;
    } else if (arg == "-y" || arg == "--overwrite") {
      context.overwriteYes = true;
    } else if (arg == "-n" || arg == "--no-overwrite") {
      context.overwriteNo = true;
    } else if (arg == "--catalogue" && context.first + 1 < argc) {
      context.cataloguePath = argv[++context.first];
    } else if (arg == "-h" || arg == "--help") {
      return usage(stdout);
    } else {
      fprintf(stderr, "duvizeziru: unknown option %s\n", arg.c_str());
      return usage(stderr);
    }
    ++context.first;
  }
  if (context.first >= argc) return usage(stderr);
  std::string command = argv[context.first++];
  if (command == "help") return usage(stdout);
  if (context.cataloguePath.empty()) context.cataloguePath = FindCatalogue(argv[0]);

  ZeSetLogCallback(logSink, nullptr);
  ZeInitialiduVizezIru();
  signal(SIGINT, onInterrupt);
  signal(SIGTERM, onInterrupt);

  int rc;
  if (command == "formats") rc = CmdFormats(context);
  else if (command == "info") rc = CmdInfo(context);
  else if (command == "convert") rc = CmdConvert(context);
  else if (command == "batch") rc = CmdBatch(context);
  else if (command == "snapshot") rc = CmdSnapshot(context);
  else if (command == "decode") rc = CmdDecode(context);
  else if (command == "profiles") rc = CmdProfiles(context);
  else if (command == "profile") rc = CmdProfile(context);
  else {
    fprintf(stderr, "duvizeziru: unknown command '%s'\n", command.c_str());
    rc = usage(stderr);
  }
  ZeDeinitialiduVizezIru();
  return rc;
}
