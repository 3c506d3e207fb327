// Ownership of one rectangle of a subtitle record held by a subtitle frame.
#pragma once

struct AVSubtitleRect;

// Frees *rect with its planes and texts and sets it to null; nothing for null.
void ZeFreeSubtitleRect(AVSubtitleRect** rect);
