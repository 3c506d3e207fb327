#include "input/dvd_scrambling.h"

namespace {

constexpr int kSector = 2048;
constexpr int kPackHeader = 14;

bool isStartCode(const uint8_t* p) { return p[0] == 0 && p[1] == 0 && p[2] == 1; }

// Streams whose PES header has the MPEG-2 flags with the scrambling bits.
bool carriesScramblingFlags(uint8_t streamId) {
  return streamId == 0xBD || (streamId >= 0xC0 && streamId <= 0xEF);
}

}  // namespace

bool ZeDvdSectorScrambled(const uint8_t* sector) {
  // An MPEG-2 pack header: 00 00 01 BA, the '01' marker, stuffing length.
  if (!isStartCode(sector) || sector[3] != 0xBA || (sector[4] & 0xC0) != 0x40) return false;
  int at = kPackHeader + (sector[13] & 0x07);
  while (at + 7 <= kSector && isStartCode(sector + at)) {
    uint8_t id = sector[at + 3];
    int length = (sector[at + 4] << 8) | sector[at + 5];
    if (carriesScramblingFlags(id) && (sector[at + 6] & 0xC0) == 0x80 && (sector[at + 6] & 0x30))
      return true;
    at += 6 + length;
  }
  return false;
}
