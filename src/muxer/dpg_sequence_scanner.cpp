#include "muxer/dpg_sequence_scanner.h"

#include "muxer/dpg_layout.h"

namespace {

constexpr uint8_t kPictureStart = 0x00;
constexpr uint8_t kSequenceHeader = 0xB3;
// A picture start code and the 32 bits that carry its coding type.
constexpr size_t kPictureSkip = 9;
// A sequence header's fixed part, which cannot hold a picture start code.
constexpr size_t kSequenceSkip = 14;
constexpr size_t kInitialTableEntries = 256;

bool isCodedPictureType(const uint8_t* afterStartCode) {
  uint32_t word = (uint32_t(afterStartCode[0]) << 24) | (uint32_t(afterStartCode[1]) << 16) |
                  (uint32_t(afterStartCode[2]) << 8) | uint32_t(afterStartCode[3]);
  uint32_t type = (word >> 19) & 7;
  return type >= 1 && type <= 3;  // I, P, B; D pictures and reserved values do not count
}

}  // namespace

CZeDpgSequenceScanner::CZeDpgSequenceScanner() { m_entries.reserve(kInitialTableEntries); }

void CZeDpgSequenceScanner::scan(const uint8_t* block, size_t length, uint64_t filePos) {
  if (length <= ZE_DPG_SCAN_OVERLAP) return;
  size_t end = length - ZE_DPG_SCAN_OVERLAP;
  size_t i = 0;
  while (i < end) {
    if (block[i] != 0 || block[i + 1] != 0 || block[i + 2] != 1) {
      ++i;
      continue;
    }
    if (block[i + 3] == kPictureStart) {
      if (isCodedPictureType(block + i + 4)) ++m_pictures;
      i += kPictureSkip;
    } else if (block[i + 3] == kSequenceHeader) {
      m_entries.push_back({m_pictures, static_cast<uint32_t>(filePos + i)});
      i += kSequenceSkip;
    } else {
      ++i;
    }
  }
}

std::vector<uint8_t> CZeDpgSequenceScanner::serialize() const {
  std::vector<uint8_t> table(m_entries.size() * 8);
  for (size_t i = 0; i < m_entries.size(); ++i) {
    ZeDpgPutUint32(&table[8 * i], m_entries[i].pictureNumber);
    ZeDpgPutUint32(&table[8 * i + 4], m_entries[i].fileOffset);
  }
  return table;
}
