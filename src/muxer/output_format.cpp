#include "muxer/output_format.h"

#include <string.h>

#include <string>

#include <duvizeziru/core/text.h>

namespace {

const char* shortNameFor(int muxerId) {
  switch (muxerId) {
    case 13:  // DVD
    case 24:  // DVD with the picture scaled to the chosen aspect
      return "dvd";
    case 11: return "vcd";
    case 15: return "svcd";
    default: return nullptr;
  }
}

}  // namespace

const AVOutputFormat* ZeChooseOutputFormat(int muxerId, const ZeWChar* extension) {
  // FFmpeg matches the extension of a file name, so the extension alone is
  // handed over as the name.
  std::string name = ZeUtf16ToUtf8(extension);
  if (name.size() >= 20) name.resize(19);
  const char* shortName = shortNameFor(muxerId);
  if (!shortName && name.empty()) return nullptr;
  return av_guess_format(shortName, name.empty() ? nullptr : name.c_str(), nullptr);
}

bool ZeIsProgramStreamFormat(const AVOutputFormat* format) {
  static const char* const names[] = {"mpeg", "vcd", "svcd", "dvd", "vob"};
  if (!format || !format->name) return false;
  for (const char* n : names)
    if (strcmp(format->name, n) == 0) return true;
  return false;
}
