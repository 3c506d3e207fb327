// What a converted file keeps of its source beside pictures and sound.
#pragma once

#include <duvizeziru/muxer/output_tags.h>

class CZeDecoder;

// The source's file tags, the chosen streams' languages and titles, and its
// chapters moved onto the output's timeline: a cut from startSeconds
// lasting durationSeconds (< 0: to the end) drops the chapters outside it
// and clips those across its ends.
ZeOutputTags ZeOutputTagsOf(CZeDecoder& decoder, double startSeconds, double durationSeconds);
