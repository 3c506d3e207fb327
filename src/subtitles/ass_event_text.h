// Text subtitle lines as ASS events and back: SubRip and plain text become
// events of the default style; an event's text without its override tags
// is what the plain-text drawing shows when libass cannot render.
#pragma once

#include <string>

// An event as FFmpeg's decoders give them ("ReadOrder,Layer,Style,Name,
// MarginL,MarginR,MarginV,Effect,Text") for a SubRip line: <i>, <b>, <u>,
// <s> and their closing tags become the matching override tags, <font
// color> a colour tag, other tags are dropped, line breaks become \N.
// markup false takes the line as plain text (only the line breaks change).
std::string ZeTextLineToAssEvent(const char* line, size_t length, long long readOrder, bool markup);

// The Text field of an event without override blocks, \N and \n as line
// breaks and \h as a space; empty when the event has no Text field.
std::string ZeAssEventPlainText(const char* event);
