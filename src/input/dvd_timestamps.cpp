/*
 * Reads the presentation times out of a navigation pack and moves the clock of a 2048-byte sector
 * in place. A shift rewrites the pack's system clock reference, then steps from packet to packet
 * by their length fields and rewrites the timestamps found in private stream 1, audio and video
 * packets. Navigation packets are stepped over, so their own times stay as stored even in a
 * shifted sector. Sectors that do not begin with an MPEG-2 pack header are left alone, and nothing
 * is remembered between calls.
 */
#include "input/dvd_timestamps.h"

namespace {

constexpr int kSector = 2048;
constexpr int kPackHeader = 14;
constexpr int64_t kClockWrap = 1LL << 33;
// Where a navigation pack's PCI packet and its VOBU times lie: after the
// pack header and the 24-byte system header, the PES header and substream 0.
constexpr int kPciPacket = 38;
constexpr int kPciStart = kPciPacket + 7;
// This comes to byte 57 of the sector (38 + 7 + 12); the end time follows four bytes later.
constexpr int kStartPtm = kPciStart + 12;

bool isStartCode(const uint8_t* p) { return p[0] == 0 && p[1] == 0 && p[2] == 1; }

bool isMpeg2Pack(const uint8_t* sector) {
  return isStartCode(sector) && sector[3] == 0xBA && (sector[4] & 0xC0) == 0x40;
}

uint32_t bigEndian32(const uint8_t* p) {
  // The first byte is widened before its shift, because a value of 0x80 or more moved up 24 bits
  // does not fit a signed int.
  return static_cast<uint32_t>(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3];
}

// In C++ the remainder of a negative number is negative, so the modulus is added once more: -1
// becomes 2^33 - 1.
int64_t wrapped(int64_t t) { return ((t % kClockWrap) + kClockWrap) % kClockWrap; }

// A PES timestamp: 4 bits of prefix, then 3 + 15 + 15 bits with markers.
int64_t readPesTime(const uint8_t* p) {
  return (static_cast<int64_t>(p[0] >> 1) & 0x07) << 30 | static_cast<int64_t>(p[1]) << 22 |
         static_cast<int64_t>(p[2] >> 1) << 15 | static_cast<int64_t>(p[3]) << 7 | (p[4] >> 1);
}

// The high four bits of the first byte are kept, since they tell a PTS from a DTS. The lowest bit
// of bytes 0, 2 and 4 is a marker and is written as 1.
void writePesTime(uint8_t* p, int64_t t) {
  p[0] = static_cast<uint8_t>((p[0] & 0xF0) | ((t >> 29) & 0x0E) | 1);
  p[1] = static_cast<uint8_t>(t >> 22);
  p[2] = static_cast<uint8_t>(((t >> 14) & 0xFE) | 1);
  p[3] = static_cast<uint8_t>(t >> 7);
  p[4] = static_cast<uint8_t>(((t << 1) & 0xFE) | 1);
}

// The pack's SCR base: '01', 3 bits, marker, 15 bits, marker, 15 bits,
// marker, then the extension.
int64_t readScr(const uint8_t* p) {
  return (static_cast<int64_t>(p[0] >> 3) & 0x07) << 30 | (static_cast<int64_t>(p[0]) & 0x03) << 28 |
         static_cast<int64_t>(p[1]) << 20 | (static_cast<int64_t>(p[2]) >> 3) << 15 |
         (static_cast<int64_t>(p[2]) & 0x03) << 13 | static_cast<int64_t>(p[3]) << 5 | (p[4] >> 3);
}

void writeScr(uint8_t* p, int64_t t) {
  // 0x44 is the '01' prefix together with the first marker bit.
  p[0] = static_cast<uint8_t>(0x44 | ((t >> 27) & 0x38) | ((t >> 28) & 0x03));
  p[1] = static_cast<uint8_t>(t >> 20);
  p[2] = static_cast<uint8_t>((((t >> 15) & 0x1F) << 3) | 0x04 | ((t >> 13) & 0x03));
  p[3] = static_cast<uint8_t>(t >> 5);
  // The low two bits belong to the clock extension, which a shift in whole 90 kHz ticks does not
  // touch.
  p[4] = static_cast<uint8_t>(((t & 0x1F) << 3) | 0x04 | (p[4] & 0x03));
}

void shiftPes(uint8_t* packet, int length, int64_t offset) {
  // MPEG-2 PES header: flags, the PTS/DTS indicator, header length, times.
  if (length < 3 || (packet[6] & 0xC0) != 0x80) return;
  int flags = packet[7] >> 6;
  // An indicator of 3 means PTS and DTS, 2 means PTS alone; other values carry no time.
  int times = flags == 3 ? 2 : flags == 2 ? 1 : 0;
  // length counts from byte 6, so two times need 3 + 10 = 13 bytes. Both the header and the packet
  // must have room, or the writes would land in payload.
  if (packet[8] < 5 * times || length < 3 + 5 * times) return;
  for (int i = 0; i < times; ++i) {
    uint8_t* field = packet + 9 + 5 * i;
    writePesTime(field, wrapped(readPesTime(field) + offset));
  }
}

bool carriesTimes(uint8_t streamId) {
  return streamId == 0xBD || (streamId >= 0xC0 && streamId <= 0xEF);
}

}  // namespace

bool ZeDvdNavigationTimes(const uint8_t* sector, uint32_t* start, uint32_t* end) {
  if (!isMpeg2Pack(sector)) return false;
  const uint8_t* pci = sector + kPciPacket;
  if (!isStartCode(pci) || pci[3] != 0xBF || pci[6] != 0x00) return false;
  *start = bigEndian32(sector + kStartPtm);
  *end = bigEndian32(sector + kStartPtm + 4);
  return true;
}

void ZeDvdShiftTimestamps(uint8_t* sector, int64_t offset) {
  if (offset == 0 || !isMpeg2Pack(sector)) return;
  writeScr(sector + 4, wrapped(readScr(sector + 4) + offset));
  // The low three bits of byte 13 count stuffing bytes, so the first packet starts at byte 14 to
  // 21.
  int at = kPackHeader + (sector[13] & 0x07);
  // Nine bytes must remain because shiftPes reads up to byte 8 of the packet.
  while (at + 9 <= kSector && isStartCode(sector + at)) {
    int length = (sector[at + 4] << 8) | sector[at + 5];
    // A packet said to run past the sector ends the walk; those before it are already shifted.
    if (at + 6 + length > kSector) break;
    if (carriesTimes(sector[at + 3])) shiftPes(sector + at, length, offset);
    at += 6 + length;
  }
}
