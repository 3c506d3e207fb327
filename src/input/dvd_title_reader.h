// The bytes of a DVD title's cells, in playing order, as one stream: what
// the MPEG program-stream demuxer reads for a title.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "input/byte_source.h"
#include "input/dvd_disc.h"

struct dvd_file_s;

class CZeDvdTitleReader : public IZeByteSource {
public:
  ~CZeDvdTitleReader() override;

  // Chapters firstChapter..lastChapter (from 1; 0 for the title's first or
  // last) of plan's title. Null with one sentence in *error for chapters the
  // title lacks, VOB files shorter than the IFO says, and encrypted titles.
  static std::unique_ptr<CZeDvdTitleReader> Open(const CZeDvdDisc& disc, const ZeDvdTitlePlan& plan,
                                                 int firstChapter, int lastChapter,
                                                 std::string* error);

  int Read(uint8_t* buffer, int size) override;
  bool SeekTo(int64_t position) override;
  int64_t Position() const override { return m_position; }
  int64_t Size() const override;

private:
  // A cell's sectors and where they start in the title's stream.
  struct Run {
    uint32_t firstSector;
    uint32_t sectors;
    uint32_t lastVobu;
    uint32_t frameTicks;
    int64_t streamSector;
    // Added to the cell's timestamps (90 kHz) so that it follows the cell
    // before without a gap or a jump back.
    int64_t clockOffset = 0;
  };
  CZeDvdTitleReader() = default;
  bool addCells(const ZeDvdTitlePlan& plan, int firstChapter, int lastChapter, std::string* error);
  bool checkReadable(std::string* error);
  void alignClocks();
  bool readNavigationTimes(uint32_t sector, uint32_t* start, uint32_t* end);
  const Run* runOf(int64_t streamSector) const;
  int fillBlocks(int64_t streamSector);

  dvd_file_s* m_file = nullptr;
  std::vector<Run> m_runs;
  int64_t m_sectors = 0;
  int64_t m_position = 0;
  // Sectors read last and the first one's place in the stream.
  std::vector<uint8_t> m_blocks;
  int64_t m_blocksSector = -1;
  int m_blocksCount = 0;
};
