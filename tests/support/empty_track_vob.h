// A DVD-style program stream with an audio track that holds nothing.
#pragma once

#include <string>

// Writes to path three seconds of MPEG-2 video and an 880 Hz AC-3 track
// (made by the ffmpeg CLI), preceded by one pack whose MPEG audio payload is
// all zeros: the demuxer finds an MP2 track (file index 0, before the AC-3
// one) from which no frame decodes, as on DVD dumps with an empty track.
// False when the CLI fails.
bool ZeMakeVobWithEmptyTrack(const std::string& path);
