// Tags and chapters of an output file.
#pragma once

#include <duvizeziru/muxer/output_tags.h>

struct AVFormatContext;
struct AVStream;

// Puts tags into format and its video, audio and subtitle streams (null
// where the output has none of that kind). Before the header is written.
void ZeApplyOutputTags(AVFormatContext* format, AVStream* const streams[3], const ZeOutputTags& tags);
