// Reading a disc's titles from its IFO files with libdvdread.
#include "input/dvd_disc.h"

#include <stdarg.h>
#include <stdio.h>

#include <dvdread/dvd_reader.h>
#include <dvdread/ifo_read.h>

#include <duvizeziru/core/types.h>
#include <duvizeziru/core/object.h>

#include "input/dvd_tracks.h"

namespace {

// libdvdread's own messages are details of what our error already says.
void logFromLibrary(void*, dvd_logger_level_t, const char* format, va_list args) {
  char line[512];
  // A message longer than the buffer is cut, not overrun.
  vsnprintf(line, sizeof(line), format, args);
  CZeObject::LogMessage(ZE_LOG_INFO, "libdvdread: %s", line);
}

const dvd_logger_cb kLogger = {logFromLibrary};

struct IfoCloser {
  void operator()(ifo_handle_t* ifo) const { ifoClose(ifo); }
};
using IfoPtr = std::unique_ptr<ifo_handle_t, IfoCloser>;

// Each half of the byte is one decimal digit: 0x59 is 59, not 89.
int fromBcd(uint8_t v) { return (v >> 4) * 10 + (v & 0x0F); }

// Hour 0x01, minute 0x23, second 0x45 and frame byte 0x52 give 5025.48 seconds: the high bits of
// 0x52 are 1, so 25 per second, and the remaining 0x12 is 12 frames, or 0.48. Any other rate code
// is taken as 29.97.
double secondsOf(const dvd_time_t& t) {
  // The two high bits of the frame byte give the rate: 1 is 25, 3 is 29.97.
  double rate = (t.frame_u >> 6) == 1 ? 25.0 : 30000.0 / 1001.0;
  return fromBcd(t.hour) * 3600.0 + fromBcd(t.minute) * 60.0 + fromBcd(t.second) +
         fromBcd(t.frame_u & 0x3F) / rate;
}

// Of an angle block only the first angle's cell is played.
bool inFirstAngle(const cell_playback_t& cell) {
  return cell.block_type != BLOCK_TYPE_ANGLE_BLOCK || cell.block_mode == BLOCK_MODE_FIRST_CELL;
}

// The program chain of a title's first chapter; null when the IFO is
// inconsistent.
const pgc_t* titlePgc(const ifo_handle_t& vts, const ttu_t& ttu) {
  if (ttu.nr_of_ptts == 0 || !ttu.ptt || !vts.vts_pgcit) return nullptr;
  int pgcn = ttu.ptt[0].pgcn;
  // Chain numbers count from 1, so 0 is as invalid as a number past the end of the table.
  if (pgcn < 1 || pgcn > vts.vts_pgcit->nr_of_pgci_srp) return nullptr;
  const pgc_t* pgc = vts.vts_pgcit->pgci_srp[pgcn - 1].pgc;
  if (!pgc || !pgc->program_map || !pgc->cell_playback || pgc->nr_of_cells == 0) return nullptr;
  return pgc;
}

// Cells (1-based, both ends) of the program pgn (1-based); false when the
// program map points outside the chain.
bool programCells(const pgc_t& pgc, int pgn, int* first, int* last) {
  // The map holds each program's first cell, and a program ends just before the next one starts;
  // the last runs to the end of the chain. With a map of 1, 4, 6 and 8 cells, program 2 is cells 4
  // to 5 and program 3 is cells 6 to 8.
  if (pgn < 1 || pgn > pgc.nr_of_programs) return false;
  *first = pgc.program_map[pgn - 1];
  *last = pgn < pgc.nr_of_programs ? pgc.program_map[pgn] - 1 : pgc.nr_of_cells;
  return *first >= 1 && *first <= *last && *last <= pgc.nr_of_cells;
}

// The chapters of the title that lie in its first program chain.
bool addChapters(const pgc_t& pgc, const ttu_t& ttu, ZeDvdTitlePlan* plan) {
  for (int c = 0; c < ttu.nr_of_ptts; ++c) {
    // Stops at the first chapter in another chain, even if later ones return to the first: pgc
    // describes only that chain's cells.
    if (ttu.ptt[c].pgcn != ttu.ptt[0].pgcn) break;
    int first = 0, last = 0;
    if (!programCells(pgc, ttu.ptt[c].pgn, &first, &last)) return false;
    std::vector<ZeDvdSectorRun> cells;
    double seconds = 0;
    for (int i = first; i <= last; ++i) {
      const cell_playback_t& cell = pgc.cell_playback[i - 1];
      // Skipped cells add no time either, so further angles do not lengthen the chapter.
      if (!inFirstAngle(cell) || cell.last_sector < cell.first_sector) continue;
      uint32_t frameTicks = (cell.playback_time.frame_u >> 6) == 1 ? 3600 : 3003;
      cells.push_back({cell.first_sector, cell.last_sector, cell.last_vobu_start_sector, frameTicks});
      seconds += secondsOf(cell.playback_time);
    }
    // A chapter is added even when no cell of it remains, so that chapter c stays at index c - 1
    // in both lists.
    plan->chapterCells.push_back(std::move(cells));
    plan->facts.chapterSeconds.push_back(seconds);
  }
  return !plan->chapterCells.empty();
}

// Each track's facts and stream id are added in the same step, so one index serves both lists;
// CZeDvdInput::TrackName relies on that. The limits of 8 and 32 are the lengths of libdvdread's
// control arrays.
void addTracks(const vtsi_mat_t& mat, const pgc_t& pgc, ZeDvdTitlePlan* plan) {
  for (int i = 0; i < mat.nr_of_vts_audio_streams && i < 8; ++i) {
    if (!(pgc.audio_control[i] & 0x8000)) continue;
    const audio_attr_t& a = mat.vts_audio_attr[i];
    plan->facts.audio.push_back(ZeDvdAudioTrack(a.lang_code, a.audio_format, a.channels));
    // The top bit marks the stream as present in this chain, and bits 8 to 10 give its number,
    // which may differ from i: 0x8200 is stream 2.
    plan->audioStreamIds.push_back(ZeDvdAudioStreamId(a.audio_format, (pgc.audio_control[i] >> 8) & 7));
  }
  for (int i = 0; i < mat.nr_of_vts_subp_streams && i < 32; ++i) {
    if (!(pgc.subp_control[i] & 0x80000000u)) continue;
    plan->facts.subtitles.push_back(ZeDvdSubtitleTrack(mat.vts_subp_attr[i].lang_code));
    // Bits 24 to 28 hold the stream number, so a control value of 0x83000000 gives id 0x23.
    plan->subtitleStreamIds.push_back(0x20 + static_cast<int>((pgc.subp_control[i] >> 24) & 0x1F));
  }
}

bool planTitle(const title_info_t& info, const ifo_handle_t& vts, ZeDvdTitlePlan* plan) {
  if (!vts.vts_ptt_srpt || !vts.vtsi_mat) return false;
  // vts_ttn numbers the title within its title set, also from 1, and is not the title's number on
  // the disc.
  if (info.vts_ttn < 1 || info.vts_ttn > vts.vts_ptt_srpt->nr_of_srpts) return false;
  const ttu_t& ttu = vts.vts_ptt_srpt->title[info.vts_ttn - 1];
  const pgc_t* pgc = titlePgc(vts, ttu);
  if (!pgc || !addChapters(*pgc, ttu, plan)) return false;
  plan->titleSet = info.title_set_nr;
  plan->facts.angles = info.nr_of_angles > 0 ? info.nr_of_angles : 1;
  plan->facts.lengthSeconds = secondsOf(pgc->playback_time);
  // Some chains state no playing time; the chapters' sum then stands in for it.
  if (plan->facts.lengthSeconds <= 0)
    for (double s : plan->facts.chapterSeconds) plan->facts.lengthSeconds += s;
  addTracks(*vts.vtsi_mat, *pgc, plan);
  for (int i = 0; i < 16; ++i) plan->palette[i] = pgc->palette[i];
  return true;
}

}  // namespace

CZeDvdDisc::~CZeDvdDisc() {
  if (m_reader) DVDClose(m_reader);
}

std::unique_ptr<CZeDvdDisc> CZeDvdDisc::Open(const std::string& path, std::string* error) {
  std::string root = ZeDvdReaderRoot(path);
  if (root.empty()) {
    *error = "it is no DVD-Video disc, image or VIDEO_TS folder";
    return nullptr;
  }
  std::unique_ptr<CZeDvdDisc> disc(new CZeDvdDisc());
  // From here the disc object owns the handle, so the returns below close it through the
  // destructor.
  disc->m_reader = DVDOpen2(nullptr, &kLogger, root.c_str());
  if (!disc->m_reader) {
    *error = "the disc image cannot be opened as a DVD";
    return nullptr;
  }
  if (!disc->readTitles(error)) return nullptr;
  return disc;
}

bool CZeDvdDisc::readTitles(std::string* error) {
  // Number 0 is the disc's main IFO, which lists the titles; higher numbers are title sets. It has
  // to stay open through the loop, since table refers into it.
  IfoPtr vmg(ifoOpen(m_reader, 0));
  if (!vmg || !vmg->tt_srpt || !vmg->tt_srpt->title) {
    *error = "it holds no readable VIDEO_TS.IFO (no DVD-Video, or its IFO files are damaged)";
    return false;
  }
  const tt_srpt_t& table = *vmg->tt_srpt;
  for (int t = 0; t < table.nr_of_srpts; ++t) {
    const title_info_t& info = table.title[t];
    // The title set's IFO is closed after each round, so the plan takes its values by copy. One
    // damaged title makes the whole disc fail.
    IfoPtr vts(ifoOpen(m_reader, info.title_set_nr));
    ZeDvdTitlePlan plan;
    // Numbers start at 1 and no title is skipped, so Title() can find title n at index n - 1.
    plan.facts.index = t + 1;
    if (!vts || !planTitle(info, *vts, &plan)) {
      *error = "the IFO file of title " + std::to_string(t + 1) + " is damaged";
      return false;
    }
    m_titles.push_back(std::move(plan));
  }
  if (m_titles.empty()) {
    *error = "the disc lists no titles";
    return false;
  }
  return true;
}

const ZeDvdTitlePlan* CZeDvdDisc::Title(int index) const {
  std::vector<ZeDiscTitle> facts;
  if (index == 0) {
    for (const ZeDvdTitlePlan& p : m_titles) facts.push_back(p.facts);
    index = ZeMainDiscTitle(facts);
  }
  if (index < 1 || index > static_cast<int>(m_titles.size())) return nullptr;
  return &m_titles[index - 1];
}

// Picks the longest title, and the first of equals: lengths of 5400, 120 and 5400 give title 1.
// Starting from -1 lets a title of length 0 be chosen; an empty list gives 0, which Title() turns
// into null.
int ZeMainDiscTitle(const std::vector<ZeDiscTitle>& titles) {
  int main = 0;
  double longest = -1;
  for (const ZeDiscTitle& t : titles)
    if (t.lengthSeconds > longest) {
      longest = t.lengthSeconds;
      main = t.index;
    }
  return main;
}

bool ZeReadDiscTitles(const std::string& path, std::vector<ZeDiscTitle>* titles,
                      std::string* error) {
  std::unique_ptr<CZeDvdDisc> disc = CZeDvdDisc::Open(path, error);
  if (!disc) return false;
  // Cleared only after the disc has opened, so a failure leaves the caller's list as it was.
  titles->clear();
  for (const ZeDvdTitlePlan& p : disc->Titles()) titles->push_back(p.facts);
  return true;
}
