// A DVD-Video disc opened with libdvdread: its titles as the IFO files
// describe them, and what reading one of them takes.
#pragma once

#include <stdint.h>

#include <memory>
#include <string>
#include <vector>

#include <duvizeziru/input/disc_titles.h>

struct dvd_reader_s;

// A run of sectors of a title set's VOB files, both ends included, counted
// from the start of its first title VOB (VTS_nn_1.VOB).
struct ZeDvdSectorRun {
  uint32_t first = 0;
  uint32_t last = 0;
  uint32_t lastVobu = 0;  // where the cell's last VOBU (and its navigation pack) starts
  uint32_t frameTicks = 3600;  // one picture at 90 kHz: 3600 at 25 fps, 3003 at 29.97
};

// Everything a reader of one title needs beyond the disc.
struct ZeDvdTitlePlan {
  ZeDiscTitle facts;
  int titleSet = 0;
  // Per chapter, its cells of the first angle in playing order.
  std::vector<std::vector<ZeDvdSectorRun>> chapterCells;
  // The demuxer's stream id of each of facts.audio and facts.subtitles.
  std::vector<int> audioStreamIds;
  std::vector<int> subtitleStreamIds;
  // The subtitle colours, each 0x00YYCrCb as the disc stores them.
  uint32_t palette[16] = {};
};

// Owns the libdvdread handle. One thread at a time.
class CZeDvdDisc {
public:
  ~CZeDvdDisc();
  CZeDvdDisc(const CZeDvdDisc&) = delete;
  CZeDvdDisc& operator=(const CZeDvdDisc&) = delete;

  // Null with one sentence in *error when path holds no readable disc.
  static std::unique_ptr<CZeDvdDisc> Open(const std::string& path, std::string* error);

  const std::vector<ZeDvdTitlePlan>& Titles() const { return m_titles; }
  // The title's plan (0: the main title); null for a title the disc lacks.
  const ZeDvdTitlePlan* Title(int index) const;
  dvd_reader_s* Reader() const { return m_reader; }

private:
  CZeDvdDisc() = default;
  bool readTitles(std::string* error);

  dvd_reader_s* m_reader = nullptr;
  std::vector<ZeDvdTitlePlan> m_titles;
};

// The folder or image libdvdread opens for a disc path; "" when path is none.
std::string ZeDvdReaderRoot(const std::string& path);
