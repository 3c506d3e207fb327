// What of its input a conversion reads: for a DVD-Video disc, the title to
// open and its chapters as a cut of the whole title, so that every stream
// starts where the first chapter's pictures do.
#pragma once

#include <string>

#include <duvizeziru/conversion/conversion.h>

struct ZeTitleCut {
  ZeTitleChoice title;          // what the decoder opens (chapters stay whole)
  double startSeconds = 0;      // the cut, in the title's time
  double durationSeconds = -1;  // < 0: to the end
};

// settings' title, chapters and cut for input into *cut; false with the
// refusal's sentence when the input is no disc but a title or chapters are
// asked for, or the disc lacks them. A disc that cannot be read passes: its
// opening tells why.
bool ZeCutTitle(const std::string& input, const ZeConversionSettings& settings, ZeTitleCut* cut,
                std::string* error);
