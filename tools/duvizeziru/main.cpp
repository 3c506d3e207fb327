// duvizeziru: the command-line converter.
#include <duvizeziru/duvizeziru.h>

#include <stdio.h>
#include <string.h>

#include <string>

namespace {

int usage(FILE* out) {
  fprintf(out,
          "usage: duvizeziru COMMAND [ARGS]\n"
          "\n"
          "commands:\n"
          "  formats        list the input file types\n"
          "  help           show this text\n");
  return out == stdout ? 0 : 2;
}

// Prints the input file types grouped by kind, one line per type ID.
int commandFormats() {
  const int count = ZeGetSupportFileTypesCount();
  for (int audio = 0; audio <= 1; ++audio) {
    printf("%s\n", audio ? "Audio files" : "Video files");
    int lastId = -1;
    std::string exts;
    std::string name;
    auto flush = [&] {
      if (lastId >= 0) printf("  %-48s %s\n", name.c_str(), exts.c_str());
    };
    for (int i = 0; i < count; ++i) {
      if (ZeIsAudioFileTypes(i) != audio) continue;
      int id = ZeGetSupportFileTypesID(i);
      if (id != lastId) {
        flush();
        lastId = id;
        exts.clear();
        std::string desc = ZeUtf16ToUtf8(ZeGetSupportFileTypesDesci(i));
        name = desc.substr(0, desc.find('('));
      }
      exts += (exts.empty() ? "." : " .") + ZeUtf16ToUtf8(ZeGetSupportFileTypesExt(i));
    }
    flush();
    if (!audio) printf("\n");
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return usage(stderr);
  const char* command = argv[1];
  if (!strcmp(command, "help") || !strcmp(command, "--help") || !strcmp(command, "-h"))
    return usage(stdout);
  ZeInitialiduVizezIru();
  int rc;
  if (!strcmp(command, "formats")) {
    rc = commandFormats();
  } else {
    fprintf(stderr, "duvizeziru: unknown command '%s'\n", command);
    rc = usage(stderr);
  }
  ZeDeinitialiduVizezIru();
  return rc;
}
