// Whether a DVD sector's pack carries encrypted (scrambled) payload.
#pragma once

#include <stdint.h>

// sector: 2048 bytes. True when one of its PES packets of video, audio or
// private stream 1 has its scrambling-control bits set.
bool ZeDvdSectorScrambled(const uint8_t* sector);
