#include <stdio.h>

#include <string>

#include <duvizeziru/core/lifecycle.h>
#include <duvizeziru/core/text.h>

#include "commands.h"

// The input file types grouped by kind, one line per type.
int CmdFormats(CommandContext&) {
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
  return kExitOk;
}
