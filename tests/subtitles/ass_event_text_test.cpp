// SubRip and plain lines as ASS events, and events back to plain text.
#include <gtest/gtest.h>

#include <string.h>

#include <string>

#include "subtitles/ass_event_text.h"

namespace {

TEST(AssEventText, SubRipMarkupBecomesOverrideTags) {
  // Colours swap their byte order: #FF8000 is written red first and comes out as &H0080FF&, blue
  // first. A font tag that names no colour adds nothing where it opens, yet its closing tag still
  // gives {\c}.
  const struct {
    const char* line;
    bool markup;
    const char* text;  // the event's Text field
  } cases[] = {
      {"<i>a</i> <B>b</B> <u>c</u><s>d</s>", true, "{\\i1}a{\\i0} {\\b1}b{\\b0} {\\u1}c{\\u0}{\\s1}d{\\s0}"},
      {"<font color=\"#FF8000\">warm</font>", true, "{\\c&H0080FF&}warm{\\c}"},
      {"<font face=\"Serif\" size=\"20\">kept</font>", true, "kept{\\c}"},
      {"one\r\ntwo\n\n", true, "one\\Ntwo"},
      {"a < b and <unclosed", true, "a < b and <unclosed"},
      {"<i>plain</i>", false, "<i>plain</i>"},
  };
  for (const auto& c : cases) {
    // The 7 passed here becomes the first field of the event, hence the expected prefix.
    std::string event = ZeTextLineToAssEvent(c.line, strlen(c.line), 7, c.markup);
    EXPECT_EQ(event, std::string("7,0,Default,,0,0,0,,") + c.text) << c.line;
  }
}

TEST(AssEventText, PlainTextLeavesOutTagsAndFields) {
  const struct {
    // \N turns into a line break and \h into a space. A brace that never closes stays as text, and
    // an event with too few fields gives an empty text.
    const char* event;
    const char* text;
  } cases[] = {
      {"3,0,Default,,0,0,0,,{\\i1}Hello, {\\c&H00FF00&}world\\Nagain\\hnow", "Hello, world\nagain now"},
      {"3,0,Top,Name,10,10,10,Effect,{unclosed", "{unclosed"},
      {"3,0,Default", ""},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(ZeAssEventPlainText(c.event), c.text) << c.event;
}

}  // namespace
