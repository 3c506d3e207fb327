/*
 * Copies the text over itself, skipping each recognised tag. The write position never passes the
 * read position, so no second buffer is needed.
 */
#include "codecs/subrip_markup.h"

#include <ctype.h>
#include <string.h>
#include <strings.h>

namespace {

// Length of the basic tag starting at text ('<'), or 0 when it is not one.
size_t BasicTagLength(const char* text) {
  const char* p = text + 1;
  if (*p == '/') ++p;
  static const char* const kSimpleTags[] = {"i", "b", "u", "s"};
  for (const char* tag : kSimpleTags) {
    // The second character is read only after the first has matched a letter, so the test cannot
    // run past the terminating NUL.
    if (tolower(static_cast<unsigned char>(*p)) == tag[0] && p[1] == '>') {
      return static_cast<size_t>(p + 2 - text);
    }
  }
  if (strncasecmp(p, "font", 4) != 0) return 0;
  p += 4;
  bool closing = text[1] == '/';
  // An opening font tag needs '>' or white space after the name, so "<fonts>" is kept; a closing
  // one needs '>' at once.
  if (*p != '>' && (closing || !isspace(static_cast<unsigned char>(*p)))) return 0;
  const char* close = strchr(p, '>');
  return close ? static_cast<size_t>(close + 1 - text) : 0;
}

}  // namespace

size_t ZeStripSubRipMarkup(char* text) {
  char* out = text;
  for (const char* in = text; *in;) {
    // An unrecognised '<' is copied alone and scanning resumes right after it, so "<<i>x" becomes
    // "<x".
    size_t tag = *in == '<' ? BasicTagLength(in) : 0;
    if (tag) {
      in += tag;
    } else {
      *out++ = *in++;
    }
  }
  *out = '\0';
  return static_cast<size_t>(out - text);
}
