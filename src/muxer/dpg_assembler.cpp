/*
 * Puts a finished DPG file together from two temporary files that fill up while packets arrive.
 * writeVideoPacket and writeAudioPacket only append and count; assemble then runs once, writing
 * header, audio, video and table in file order. The header goes out first with a table size of 0,
 * because the table exists only after the video has been copied through the scanner, and that one
 * field is patched at the end. Reopening a temporary file for reading closes its writer, so
 * packets have to come before assemble. Helpers log their own error and return false, which
 * assembleInto turns into -1.
 */
#include "muxer/dpg_assembler.h"

#include <string.h>

#include <new>
#include <vector>

#include "muxer/dpg_sequence_scanner.h"

namespace {

// Must not exceed the size of m_copyBuffer in the class, since full blocks are read straight into
// it.
constexpr uint64_t kBlockSize = 1024;
// 1024 - 8 = 1016. The scanner skips the last 8 positions of each block, so a longer step would
// leave positions unscanned and a shorter one would enter some sequence headers twice.
constexpr uint64_t kBlockStep = kBlockSize - ZE_DPG_SCAN_OVERLAP;
// Four magic bytes and nine 32-bit fields come before the table size: 4 + 9 * 4 = 40. It has to
// follow the field order in ZeDpgSerializeHeader.
constexpr uint32_t kTableSizeFieldOffset = 40;

const char kReadFailed[] = "Failed to read DPG temporary file.";
const char kWriteFailed[] = "Failed to write DPG File.";

// Reads n bytes at fromPos of from and writes them at toPos of to; false
// (with the message logged) on a short read or write.
bool copyBytes(CZeFile& from, uint64_t fromPos, CZeFile& to, uint64_t toPos, uint8_t* buffer,
               uint64_t n) {
  if (n == 0) return true;
  // The n bytes travel as a single element, so a result of 1 means all of them arrived. n has to
  // fit an int.
  if (from.readBytes(buffer, 1, static_cast<int>(n), static_cast<long long>(fromPos)) != 1) {
    CZeObject::LogMessage(ZE_LOG_ERROR, kReadFailed);
    return false;
  }
  if (to.writeBytes(buffer, 1, static_cast<int>(n), static_cast<long long>(toPos)) != 1) {
    CZeObject::LogMessage(ZE_LOG_ERROR, kWriteFailed);
    return false;
  }
  return true;
}

}  // namespace

CZeDpgAssembler::CZeDpgAssembler(const std::u16string& outputPath)
    : m_video(outputPath + u".dpgv"), m_audio(outputPath + u".dpga") {}

CZeDpgAssembler::~CZeDpgAssembler() = default;

int CZeDpgAssembler::writeVideoPacket(const uint8_t* data, int size) {
  // Tested before the size, so once the writer is closed even an empty packet gets -1 instead of
  // 0.
  if (!m_video.isWritable()) return -1;
  if (size <= 0) return 0;
  ++m_videoPacketCount;
  return m_video.append(data, size);
}

int CZeDpgAssembler::writeAudioPacket(const uint8_t* data, int size) {
  if (!m_audio.isWritable()) return -1;
  if (size <= 0) return 0;
  return m_audio.append(data, size);
}

int CZeDpgAssembler::assemble(CZeFile& output, const ZeDpgStreamFacts& facts) {
  if (m_assembled) return -1;
  // Set before the work starts, so a failed attempt cannot be repeated either; by then the
  // temporary writers may already be closed.
  m_assembled = true;
  try {
    return assembleInto(output, facts);
  } catch (const std::bad_alloc&) {
    LogMessage(ZE_LOG_ERROR, "Out of Memory.");
    return -1;
  }
}

int CZeDpgAssembler::assembleInto(CZeFile& output, const ZeDpgStreamFacts& facts) {
  ZeDpgStreamFacts counted = facts;
  // The caller's frame count is overwritten with the number of non-empty video packets seen here.
  counted.frameCount = m_videoPacketCount;
  ZeDpgHeader header;
  if (!ZeDpgMakeHeader(counted, m_audio.size(), m_video.size(), &header)) {
    LogMessage(ZE_LOG_ERROR, "DPG File too large.");
    return -1;
  }
  uint8_t headerBytes[ZE_DPG_HEADER_SIZE];
  ZeDpgSerializeHeader(header, headerBytes);
  if (output.writeBytes(headerBytes, 1, ZE_DPG_HEADER_SIZE, 0) != 1) {
    LogMessage(ZE_LOG_ERROR, kWriteFailed);
    return -1;
  }
  if (!copyAudio(output, header.audioOffset, header.audioSize)) return -1;
  if (!writeZeros(output, header.audioOffset + uint64_t(header.audioSize), header.videoOffset)) return -1;

  CZeDpgSequenceScanner scanner;
  if (!copyAndScanVideo(output, header, scanner)) return -1;
  if (!writeZeros(output, header.videoOffset + uint64_t(header.videoSize), header.tableOffset)) return -1;

  std::vector<uint8_t> table = scanner.serialize();
  // ZeDpgMakeHeader could only check where the table starts; its length is known just now, so its
  // end is checked separately.
  if (uint64_t(header.tableOffset) + table.size() > UINT32_MAX) {
    LogMessage(ZE_LOG_ERROR, "DPG File too large.");
    return -1;
  }
  uint8_t tableSize[4];
  ZeDpgPutUint32(tableSize, static_cast<uint32_t>(table.size()));
  // The order of the && chain matters: table, then its size in the header, then Close, whose
  // result counts too, so data that fails to reach the file on closing is still reported as a
  // failed write.
  bool written = (table.empty() || output.writeBytes(table.data(), 1, static_cast<int>(table.size()),
                                                    header.tableOffset) == 1) &&
                 output.writeBytes(tableSize, 1, 4, kTableSizeFieldOffset) == 1 && output.Close();
  if (!written) {
    LogMessage(ZE_LOG_ERROR, kWriteFailed);
    return -1;
  }
  return 0;
}

bool CZeDpgAssembler::copyAudio(CZeFile& output, uint64_t offset, uint64_t bytes) {
  std::unique_ptr<CZeFile> reader = m_audio.reopenForReading();
  if (!reader) {
    LogMessage(ZE_LOG_ERROR, kReadFailed);
    return false;
  }
  // Audio is not scanned, so blocks need no overlap: 2500 bytes go as 1024, 1024 and 452.
  for (uint64_t pos = 0; pos < bytes; pos += kBlockSize) {
    uint64_t n = bytes - pos < kBlockSize ? bytes - pos : kBlockSize;
    if (!copyBytes(*reader, pos, output, offset + pos, m_copyBuffer, n)) return false;
  }
  return true;
}

// Full blocks advance by 1016 bytes, each repeating the last 8 bytes of the
// one before, so a start code cut by a block end is found in the next block;
// what follows the last full block goes in one piece. Each byte lands once
// at its place in the file.
bool CZeDpgAssembler::copyAndScanVideo(CZeFile& output, const ZeDpgHeader& header,
                                       CZeDpgSequenceScanner& scanner) {
  std::unique_ptr<CZeFile> reader = m_video.reopenForReading();
  if (!reader) {
    LogMessage(ZE_LOG_ERROR, kReadFailed);
    return false;
  }
  uint64_t total = header.videoSize;
  uint64_t fullBlocks = total / kBlockSize;
  for (uint64_t block = 0; block < fullBlocks; ++block) {
    uint64_t pos = block * kBlockStep;
    if (!copyBytes(*reader, pos, output, header.videoOffset + pos, m_copyBuffer, kBlockSize)) return false;
    scanner.scan(m_copyBuffer, kBlockSize, header.videoOffset + pos);
  }
  // With 3000 bytes of video there are two full blocks, at 0 and 1016; the rest starts at 2032 and
  // is 968 bytes long.
  uint64_t restPos = fullBlocks * kBlockStep;
  uint64_t rest = total - restPos;
  if (rest == 0) return true;
  // The rest gains 8 bytes with each full block, so it can outgrow m_copyBuffer and gets its own
  // buffer. Near 4 GiB of video it is about 32 MiB, which still fits the int in copyBytes.
  std::vector<uint8_t> restBuffer(rest);
  if (!copyBytes(*reader, restPos, output, header.videoOffset + restPos, restBuffer.data(), rest))
    return false;
  scanner.scan(restBuffer.data(), rest, header.videoOffset + restPos);
  return true;
}

bool CZeDpgAssembler::writeZeros(CZeFile& output, uint64_t from, uint64_t to) {
  // Gaps come from rounding up to a multiple of 4, so they are at most 3 bytes long. A caller with
  // a gap above 4 would read past this array.
  static const uint8_t kZeros[4] = {0, 0, 0, 0};
  if (to <= from) return true;
  if (output.writeBytes(kZeros, 1, static_cast<int>(to - from), static_cast<long long>(from)) == 1) return true;
  LogMessage(ZE_LOG_ERROR, kWriteFailed);
  return false;
}
