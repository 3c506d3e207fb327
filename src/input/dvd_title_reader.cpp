#include "input/dvd_title_reader.h"

#include <string.h>

#include <algorithm>

#include <dvdread/dvd_reader.h>

#include <duvizeziru/core/object.h>
#include <duvizeziru/core/types.h>

#include "input/dvd_scrambling.h"
#include "input/dvd_timestamps.h"

namespace {

constexpr int kSector = DVD_VIDEO_LB_LEN;
constexpr int kBlocksPerRead = 16;
// How far into a title encrypted sectors are looked for: discs scramble
// their video from the first pack on.
constexpr int kCheckedSectors = 64;

}  // namespace

CZeDvdTitleReader::~CZeDvdTitleReader() {
  if (m_file) DVDCloseFile(m_file);
}

std::unique_ptr<CZeDvdTitleReader> CZeDvdTitleReader::Open(const CZeDvdDisc& disc,
                                                           const ZeDvdTitlePlan& plan,
                                                           int firstChapter, int lastChapter,
                                                           std::string* error) {
  std::unique_ptr<CZeDvdTitleReader> reader(new CZeDvdTitleReader());
  if (!reader->addCells(plan, firstChapter, lastChapter, error)) return nullptr;
  reader->m_file = DVDOpenFile(disc.Reader(), plan.titleSet, DVD_READ_TITLE_VOBS);
  if (!reader->m_file) {
    *error = "the VOB files of title " + std::to_string(plan.facts.index) + " cannot be opened";
    return nullptr;
  }
  if (!reader->checkReadable(error)) return nullptr;
  reader->alignClocks();
  return reader;
}

bool CZeDvdTitleReader::addCells(const ZeDvdTitlePlan& plan, int firstChapter, int lastChapter,
                                 std::string* error) {
  int chapters = static_cast<int>(plan.chapterCells.size());
  int first = firstChapter > 0 ? firstChapter : 1;
  int last = lastChapter > 0 ? lastChapter : chapters;
  if (first > last || last > chapters) {
    *error = "title " + std::to_string(plan.facts.index) + " has chapters 1-" +
             std::to_string(chapters) + " only";
    return false;
  }
  for (int c = first; c <= last; ++c)
    for (const ZeDvdSectorRun& cell : plan.chapterCells[c - 1]) {
      uint32_t sectors = cell.last - cell.first + 1;
      m_runs.push_back({cell.first, sectors, cell.lastVobu, cell.frameTicks, m_sectors});
      m_sectors += sectors;
    }
  if (m_sectors == 0) *error = "title " + std::to_string(plan.facts.index) + " holds no video";
  return m_sectors > 0;
}

// A disc copy cut short, or one whose video is encrypted, would decode as
// garbage or stop early without a word: both are refused here.
bool CZeDvdTitleReader::checkReadable(std::string* error) {
  ssize_t fileSectors = DVDFileSize(m_file);
  for (const Run& run : m_runs)
    if (fileSectors < 0 || static_cast<int64_t>(run.firstSector) + run.sectors > fileSectors) {
      *error = "its VOB files end at sector " + std::to_string(fileSectors) +
               " but the title's cells reach sector " +
               std::to_string(static_cast<int64_t>(run.firstSector) + run.sectors) +
               " (a truncated or damaged copy)";
      return false;
    }
  for (int64_t s = 0; s < m_sectors && s < kCheckedSectors; s += m_blocksCount) {
    if (fillBlocks(s) <= 0) {
      *error = "its VOB files cannot be read";
      return false;
    }
    for (int b = 0; b < m_blocksCount; ++b)
      if (ZeDvdSectorScrambled(&m_blocks[static_cast<size_t>(b) * kSector])) {
        *error = "the disc is encrypted (CSS), and encrypted discs are not read";
        return false;
      }
  }
  return true;
}

bool CZeDvdTitleReader::readNavigationTimes(uint32_t sector, uint32_t* start, uint32_t* end) {
  uint8_t block[kSector];
  return DVDReadBlocks(m_file, static_cast<int>(sector), 1, block) == 1 &&
         ZeDvdNavigationTimes(block, start, end);
}

// Each cell starts where the one before ended, by the times of the first
// and last VOBU's navigation packs: VOBs authored apart each start their
// clock afresh, and a title joining them would otherwise jump back in time.
// A VOBU's stated end may include sound past its last picture: the end
// counts whole pictures (with half a millisecond of slack for rounding).
void CZeDvdTitleReader::alignClocks() {
  int64_t previousEnd = -1;
  int64_t offset = 0;
  for (Run& run : m_runs) {
    uint32_t start = 0, end = 0, lastStart = 0, lastEnd = 0;
    if (!readNavigationTimes(run.firstSector, &start, &end) ||
        !readNavigationTimes(run.lastVobu, &lastStart, &lastEnd)) {
      // Without navigation packs the cell keeps the clock of the one before.
      run.clockOffset = offset;
      previousEnd = -1;
      continue;
    }
    if (previousEnd >= 0) offset = previousEnd - start;
    run.clockOffset = offset;
    int64_t lastPictures = (static_cast<int64_t>(lastEnd) - lastStart + 45) / run.frameTicks;
    previousEnd = lastStart + lastPictures * run.frameTicks + offset;
  }
  // Sectors read before hold the times as stored.
  m_blocksSector = -1;
  m_blocksCount = 0;
}

int64_t CZeDvdTitleReader::Size() const { return m_sectors * kSector; }

bool CZeDvdTitleReader::SeekTo(int64_t position) {
  if (position < 0 || position > Size()) return false;
  m_position = position;
  return true;
}

const CZeDvdTitleReader::Run* CZeDvdTitleReader::runOf(int64_t streamSector) const {
  for (const Run& run : m_runs)
    if (streamSector < run.streamSector + run.sectors) return &run;
  return nullptr;
}

// Reads up to kBlocksPerRead sectors from streamSector on, within its cell:
// the number read, or -1.
int CZeDvdTitleReader::fillBlocks(int64_t streamSector) {
  const Run* run = runOf(streamSector);
  if (!run) return -1;
  int64_t inRun = streamSector - run->streamSector;
  int count = static_cast<int>(std::min<int64_t>(kBlocksPerRead, run->sectors - inRun));
  m_blocks.resize(static_cast<size_t>(kBlocksPerRead) * kSector);
  ssize_t got = DVDReadBlocks(m_file, static_cast<int>(run->firstSector + inRun),
                              static_cast<size_t>(count), m_blocks.data());
  if (got <= 0) {
    m_blocksSector = -1;
    m_blocksCount = 0;
    CZeObject::LogMessage(ZE_LOG_ERROR, "DVD sector %lld cannot be read.",
                          static_cast<long long>(run->firstSector + inRun));
    return -1;
  }
  m_blocksSector = streamSector;
  m_blocksCount = static_cast<int>(got);
  for (int b = 0; b < m_blocksCount; ++b)
    ZeDvdShiftTimestamps(&m_blocks[static_cast<size_t>(b) * kSector], run->clockOffset);
  return m_blocksCount;
}

int CZeDvdTitleReader::Read(uint8_t* buffer, int size) {
  int done = 0;
  while (done < size && m_position < Size()) {
    int64_t sector = m_position / kSector;
    bool held = m_blocksSector >= 0 && sector >= m_blocksSector &&
                sector < m_blocksSector + m_blocksCount;
    if (!held && fillBlocks(sector) <= 0) return done > 0 ? done : AVERROR(EIO);
    int64_t offset = m_position - m_blocksSector * kSector;
    int64_t available = static_cast<int64_t>(m_blocksCount) * kSector - offset;
    int n = static_cast<int>(std::min<int64_t>(available, size - done));
    memcpy(buffer + done, &m_blocks[static_cast<size_t>(offset)], static_cast<size_t>(n));
    done += n;
    m_position += n;
  }
  return done;
}
