// Which FFmpeg container writes a given ZeMuxerID.
#pragma once

extern "C" {
#include <libavformat/avformat.h>
}

#include <duvizeziru/core/types.h>

// FFmpeg's output format for a container: the DVD, VCD and SVCD containers
// by their short names, every other one by its extension (".mp4"). Null
// when FFmpeg has none.
const AVOutputFormat* ZeChooseOutputFormat(int muxerId, const ZeWChar* extension);

// True for the MPEG program-stream muxers, whose mux rate and preload the
// muxer sets.
bool ZeIsProgramStreamFormat(const AVOutputFormat* format);
