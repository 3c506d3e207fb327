// The clock of a DVD title's cells: each VOB of a disc may start its
// timestamps afresh, so a title made of several plays them back to back only
// when each cell's times are moved to follow the cell before.
#pragma once

#include <stdint.h>

// The presentation times (90 kHz) a navigation pack gives for its VOBU:
// false when sector holds no navigation pack.
bool ZeDvdNavigationTimes(const uint8_t* sector, uint32_t* start, uint32_t* end);

// Adds offset (90 kHz ticks, modulo 2^33) to the system clock reference of
// sector's pack and to the PTS and DTS of each of its PES packets.
void ZeDvdShiftTimestamps(uint8_t* sector, int64_t offset);
