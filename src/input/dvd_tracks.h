// Names of a DVD title's audio and subtitle tracks from their IFO records.
#pragma once

#include <stdint.h>

#include <duvizeziru/input/disc_titles.h>

// lang_code as libdvdread gives it (first letter in the high byte); 0 or a
// code that is no pair of letters means none.
ZeDiscTrack ZeDvdAudioTrack(uint16_t langCode, int audioFormat, int channelsLessOne);
ZeDiscTrack ZeDvdSubtitleTrack(uint16_t langCode);
// The demuxer's stream id of a title's audio track: the substream of
// private stream 1, or the MPEG audio stream, of the track's number.
int ZeDvdAudioStreamId(int audioFormat, int number);
