// Removal of SubRip's basic inline markup from subtitle text.
#pragma once

#include <stddef.h>

// Removes <i>, <b>, <u>, <s>, <font ...> and their closing tags (any case)
// from the NUL-terminated text in place; everything else, line breaks and
// unknown or unterminated tags included, stays. Returns the new length.
size_t ZeStripSubRipMarkup(char* text);
