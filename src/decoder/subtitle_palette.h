// DVD subtitle colours: the colour map an SPU packet sets, and palettes
// turned from ARGB into the AYUV the blending works in.
#pragma once

#include <stdint.h>

struct AVSubtitle;

// Walks the control sequences of an SPU packet for its set-colour command;
// writes four palette indexes (low nibble of the command's second byte
// first) and returns true when it finds one before any unknown command.
bool ZeFindSpuColormap(const uint8_t* data, int size, int* colormap);
// One ARGB entry as AYUV (A, Y, Cb, Cr from the top byte down).
uint32_t ZeArgbToAyuv(uint32_t argb);
// Every palette of a bitmap subtitle converted in place; nothing for null,
// text subtitles or no rectangles.
void ZeConvertPalettesToAyuv(AVSubtitle* subtitle);
