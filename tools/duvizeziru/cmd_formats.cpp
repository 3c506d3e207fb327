/*
 * Prints the input types the library reports, as text or as JSON. CmdFormats checks the command
 * line first, then has inputTypes fold the library's rows into one InputType per run of equal ids.
 * That list goes either to printText, which splits it into video and audio, or into a JSON array
 * in table order.
 */
#include <stdio.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include <duvizeziru/core/lifecycle.h>
#include <duvizeziru/core/text.h>

#include "commands.h"
#include "json_output.h"
#include "options.h"

namespace {

struct InputType {
  bool audio = false;
  std::string name;
  std::vector<std::string> extensions;  // with their dots
};

// The library's table, one entry per type; its rows list one extension each.
std::vector<InputType> inputTypes() {
  std::vector<InputType> types;
  int lastId = -1;
  const int count = ZeGetSupportFileTypesCount();
  for (int i = 0; i < count; ++i) {
    int id = ZeGetSupportFileTypesID(i);
    // Only neighbouring rows are merged, so rows of one type must stand together in the library's
    // table. The empty() test lets the first row open an entry even if its id is -1, since back()
    // below needs one.
    if (id != lastId || types.empty()) {
      // The name is cut at the first '(': "Clip (*.abc)" gives "Clip ", and a text without one
      // stays whole.
      std::string desc = ZeUtf16ToUtf8(ZeGetSupportFileTypesDesci(i));
      types.push_back({ZeIsAudioFileTypes(i) != 0, desc.substr(0, desc.find('(')), {}});
      lastId = id;
    }
    types.back().extensions.push_back("." + ZeUtf16ToUtf8(ZeGetSupportFileTypesExt(i)));
  }
  return types;
}

void printText(const std::vector<InputType>& types) {
  for (bool audio : {false, true}) {
    printf("%s\n", audio ? "Audio files" : "Video files");
    for (const InputType& t : types) {
      if (t.audio != audio) continue;
      std::string exts;
      for (const std::string& e : t.extensions) exts += (exts.empty() ? "" : " ") + e;
      printf("  %-48s %s\n", t.name.c_str(), exts.c_str());
    }
    if (!audio) printf("\n");
  }
}

}  // namespace

// The input file types grouped by kind, one line (or JSON object) per type.
int CmdFormats(CommandContext& c) {
  CliOptions o(c.argc, c.argv, c.first, {}, {"--json"});
  if (!o.ok()) return Fail(kExitUsage, o.error());
  if (!o.positional().empty()) return Fail(kExitUsage, "usage: duvizeziru formats [--json]");
  std::vector<InputType> types = inputTypes();
  if (!o.has("--json")) {
    printText(types);
    return kExitOk;
  }
  // Made an array at once, so that no types print as [] and not null.
  nlohmann::json list = nlohmann::json::array();
  for (const InputType& t : types)
    list.push_back({{"kind", t.audio ? "audio" : "video"}, {"name", t.name}, {"extensions", t.extensions}});
  printf("%s\n", JsonText(nlohmann::json{{"input_types", list}}, 2).c_str());
  return kExitOk;
}
