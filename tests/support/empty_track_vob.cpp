/*
 * Encodes a plain stream with the ffmpeg CLI, then writes it out again behind a copy of its first
 * pack header and a hand-made audio packet. The encoded stream follows whole, so its own first
 * pack header appears twice.
 */
#include "support/empty_track_vob.h"

#include <fstream>
#include <iterator>
#include <vector>

#include "support/test_paths.h"

bool ZeMakeVobWithEmptyTrack(const std::string& path) {
  std::string plain = path + ".plain.vob";
  int status = -1;
  ZeRunCommand("ffmpeg -nostdin -v error -y -f lavfi -i testsrc=size=352x288:rate=25:duration=3 "
               "-f lavfi -i sine=frequency=880:duration=3 -c:v mpeg2video -c:a ac3 -f vob '" +
                   plain + "'",
               &status);
  if (status != 0) return false;
  std::ifstream in(plain, std::ios::binary);
  std::vector<char> stream((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (stream.size() < 14 || stream[3] != char(0xBA)) return false;
  // The file's first pack header (with its stuffing), then a PES packet of
  // stream 0xC0 (MPEG audio) without timestamps and 200 zero bytes.
  size_t packHeader = 14 + (static_cast<unsigned char>(stream[13]) & 7);
  // The low three bits of byte 13 count the stuffing bytes: 0xF8 gives a header of 14 bytes, 0xFB
  // one of 17.
  std::vector<char> out(stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(packHeader));
  const size_t payload = 200;
  // The length field counts what comes after it: 3 header bytes and 200 of payload make 203,
  // stored as 0x00 0xCB.
  const char pes[] = {0, 0, 1, char(0xC0), char((payload + 3) >> 8), char((payload + 3) & 0xFF),
                      char(0x80), 0, 0};
  out.insert(out.end(), pes, pes + sizeof(pes));
  out.insert(out.end(), payload, 0);
  out.insert(out.end(), stream.begin(), stream.end());
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(out.data(), static_cast<std::streamsize>(out.size()));
  return file.good();
}
