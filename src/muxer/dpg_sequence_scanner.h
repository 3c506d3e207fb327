// Finds the MPEG sequence headers of the video section and counts the
// pictures before each one: the table a DPG player seeks with.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <vector>

struct ZeDpgTableEntry {
  uint32_t pictureNumber;  // pictures (I, P or B) before this header
  uint32_t fileOffset;     // absolute offset of the header's first byte
};

// Bytes at the end of each block that are left to the next one, so that a
// start code and the bytes read after it never straddle two blocks.
constexpr size_t ZE_DPG_SCAN_OVERLAP = 8;

class CZeDpgSequenceScanner {
public:
  CZeDpgSequenceScanner();

  // Scans one block whose first byte lies at filePos in the DPG file. Only
  // positions before the block's last ZE_DPG_SCAN_OVERLAP bytes are looked
  // at, so consecutive blocks overlap by that much. May throw
  // std::bad_alloc when the table grows.
  void scan(const uint8_t* block, size_t length, uint64_t filePos);

  const std::vector<ZeDpgTableEntry>& entries() const { return m_entries; }
  uint32_t pictureCount() const { return m_pictures; }

  // The table as stored: 8 bytes per entry, little-endian.
  std::vector<uint8_t> serialize() const;

private:
  std::vector<ZeDpgTableEntry> m_entries;
  uint32_t m_pictures = 0;
};
