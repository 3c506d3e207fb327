/*
 * Converts subtitle text in both directions. Going in, one scan builds the event: a fixed prefix
 * of eight fields, then the text, where each complete tag goes to a helper that appends an
 * override block or nothing. Going out, eight commas are skipped and the rest is copied without
 * its blocks. The two directions share no state.
 */
#include "subtitles/ass_event_text.h"

#include <ctype.h>
#include <stdio.h>
#include <string.h>
#include <strings.h>

namespace {

// Fields before the Text of an event.
const int kFieldsBeforeText = 8;

bool startsWithNoCase(const char* s, const char* end, const char* prefix) {
  size_t n = strlen(prefix);
  return static_cast<size_t>(end - s) >= n && strncasecmp(s, prefix, n) == 0;
}

// "#RRGGBB" or "RRGGBB" inside a <font color=...> tag as ASS's &HBBGGRR&.
bool fontColour(const char* tag, const char* end, std::string& out) {
  const char* c = tag;
  while (c < end && !startsWithNoCase(c, end, "color")) ++c;
  if (c == end) return false;
  c += 5;
  while (c < end && (*c == '=' || *c == '"' || *c == '\'' || *c == ' ' || *c == '#')) ++c;
  // Colour names fail here or at the digit check, "yellow" for one, and then no tag is written.
  if (end - c < 6) return false;
  for (int i = 0; i < 6; ++i)
    if (!isxdigit(static_cast<unsigned char>(c[i]))) return false;
  char colour[16];
  // ASS puts blue first, so the pairs are taken from the back: FF8000 becomes {\c&H0080FF&}, 13
  // characters and the terminator.
  snprintf(colour, sizeof(colour), "{\\c&H%.2s%.2s%.2s&}", c + 4, c + 2, c);
  out += colour;
  return true;
}

// A SubRip tag from < to > (both included) in ASS form, or nothing.
void convertTag(const char* tag, const char* end, std::string& out) {
  static const char kSimple[] = "ibus";
  const char* name = tag + 1;
  bool closing = name < end && *name == '/';
  if (closing) ++name;
  // For </i> this is 1 once the slash is passed; <img> gives 3 and so is not taken for <i>.
  size_t length = static_cast<size_t>(end - name) - 1;  // without '>'
  char first = static_cast<char>(tolower(static_cast<unsigned char>(*name)));
  if (length == 1 && strchr(kSimple, first)) {
    out += "{\\";
    out += first;
    out += closing ? "0}" : "1}";
  } else if (startsWithNoCase(name, end, "font")) {
    if (closing)
      out += "{\\c}";
    else
      fontColour(name, end, out);
  }
}

}  // namespace

std::string ZeTextLineToAssEvent(const char* line, size_t length, long long readOrder,
                                 bool markup) {
  std::string out = std::to_string(readOrder) + ",0,Default,,0,0,0,,";
  const char* end = line + length;
  while (end > line && (end[-1] == '\n' || end[-1] == '\r')) --end;
  for (const char* c = line; c < end; ++c) {
    if (*c == '\r') continue;
    if (*c == '\n') {
      out += "\\N";
      continue;
    }
    // A < with no > after it stays as text.
    const void* close = markup && *c == '<' ? memchr(c, '>', end - c) : nullptr;
    if (close) {
      const char* tagEnd = static_cast<const char*>(close);
      convertTag(c, tagEnd + 1, out);
      c = tagEnd;
      continue;
    }
    out += *c;
  }
  return out;
}

std::string ZeAssEventPlainText(const char* event) {
  std::string out;
  if (!event) return out;
  const char* c = event;
  for (int field = 0; field < kFieldsBeforeText; ++field) {
    // Only the first eight commas separate fields; later ones belong to the text.
    c = strchr(c, ',');
    if (!c) return out;
    ++c;
  }
  for (; *c; ++c) {
    if (*c == '{') {
      const char* close = strchr(c, '}');
      if (close) {
        c = close;
        continue;
      }
    }
    if (*c == '\\' && (c[1] == 'N' || c[1] == 'n')) {
      out += '\n';
      ++c;
    } else if (*c == '\\' && c[1] == 'h') {
      out += ' ';
      ++c;
    } else {
      out += *c;
    }
  }
  return out;
}
