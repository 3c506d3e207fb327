/*
 * Presents the chosen chapters of one DVD title to FFmpeg as an MPEG program stream. Opening
 * builds a chain in which each link uses the one before: the disc, the title's plan, the sector
 * reader and the byte stream over it. Once the demuxer has found its streams, what only the IFO
 * knows is added to them: the subtitle colours and the length. Track names are looked up by stream
 * id.
 */
#include "input/dvd_input.h"

#include <stdio.h>
#include <string.h>

namespace {

int clampByte(double v) { return v < 0 ? 0 : v > 255 ? 255 : static_cast<int>(v + 0.5); }

// 0x00YYCrCb (BT.601, studio range as discs store it) to 0xRRGGBB.
uint32_t rgbOf(uint32_t yCrCb) {
  double y = (yCrCb >> 16) & 0xFF, cr = ((yCrCb >> 8) & 0xFF) - 128.0, cb = (yCrCb & 0xFF) - 128.0;
  // Stretches studio range 16-235 to 0-255: the entry 0x00EB8080 has a luma of 235 and neutral
  // chroma and becomes 0xFFFFFF.
  y = (y - 16) * 255.0 / 219.0;
  int r = clampByte(y + 1.596 * cr), g = clampByte(y - 0.391 * cb - 0.813 * cr),
      b = clampByte(y + 2.018 * cb);
  return static_cast<uint32_t>(r << 16 | g << 8 | b);
}

// A chapter number of 0 leaves that end open. The whole title uses the IFO's own length; a part is
// summed, so chapters 2 to 3 of 600, 700 and 800 seconds give 1500.
double chaptersSeconds(const ZeDvdTitlePlan& plan, const ZeTitleChoice& choice) {
  size_t first = choice.firstChapter > 0 ? static_cast<size_t>(choice.firstChapter) : 1;
  size_t last = choice.lastChapter > 0 ? static_cast<size_t>(choice.lastChapter)
                                       : plan.facts.chapterSeconds.size();
  if (first == 1 && last == plan.facts.chapterSeconds.size()) return plan.facts.lengthSeconds;
  double seconds = 0;
  for (size_t c = first; c <= last && c <= plan.facts.chapterSeconds.size(); ++c)
    seconds += plan.facts.chapterSeconds[c - 1];
  return seconds;
}

}  // namespace

CZeDvdInput::~CZeDvdInput() = default;

std::unique_ptr<CZeDvdInput> CZeDvdInput::Open(const std::string& path, const ZeTitleChoice& choice,
                                               std::string* error) {
  std::unique_ptr<CZeDvdInput> input(new CZeDvdInput());
  input->m_disc = CZeDvdDisc::Open(path, error);
  if (!input->m_disc) return nullptr;
  // The plan is a pointer into the disc's list of titles, so m_disc must be kept as long as it is
  // used.
  input->m_plan = input->m_disc->Title(choice.title);
  if (!input->m_plan) {
    *error = "the disc has no title " + std::to_string(choice.title) + " (it has 1-" +
             std::to_string(input->m_disc->Titles().size()) + ")";
    return nullptr;
  }
  input->m_reader = CZeDvdTitleReader::Open(*input->m_disc, *input->m_plan, choice.firstChapter,
                                            choice.lastChapter, error);
  if (!input->m_reader) return nullptr;
  input->m_io = ZeMakeSourceIo(input->m_reader.get());
  if (!input->m_io) {
    *error = "out of memory";
    return nullptr;
  }
  input->m_lengthSeconds = chaptersSeconds(*input->m_plan, choice);
  return input;
}

int CZeDvdInput::OpenFormat(ZeInputContextPtr& format, const char* url) {
  return ZeOpenSourceFormat(format, m_io.get(), url, "mpeg");
}

void CZeDvdInput::DescribeStreams(AVFormatContext* format) {
  for (unsigned i = 0; i < format->nb_streams; ++i) {
    AVStream* stream = format->streams[i];
    if (stream->codecpar->codec_id == AV_CODEC_ID_DVD_SUBTITLE) giveSubtitlePalette(stream);
  }
  // The IFO's length is exact where the stream's last timestamps are not.
  if (m_lengthSeconds > 0) format->duration = static_cast<int64_t>(m_lengthSeconds * AV_TIME_BASE);
}

// FFmpeg's DVD subtitle decoder reads its colours from a "palette:" line of
// the stream's extra data, as a VobSub index file gives them.
void CZeDvdInput::giveSubtitlePalette(AVStream* stream) const {
  AVCodecParameters* par = stream->codecpar;
  // Extra data already present is left alone.
  if (par->extradata) return;
  // The text needs 137 bytes of these 144: 9 for the label, 6 for the first colour, 8 for each of
  // the other 15, then the newline and the final zero.
  char text[16 * 8 + 16] = "palette: ";
  for (int i = 0; i < 16; ++i) {
    char entry[16];
    snprintf(entry, sizeof(entry), i ? ", %06x" : "%06x", rgbOf(m_plan->palette[i]));
    strcat(text, entry);
  }
  strcat(text, "\n");
  size_t size = strlen(text);
  // FFmpeg requires zeroed padding after extra data; it is not counted in extradata_size.
  par->extradata = static_cast<uint8_t*>(av_mallocz(size + AV_INPUT_BUFFER_PADDING_SIZE));
  if (!par->extradata) return;
  memcpy(par->extradata, text, size);
  par->extradata_size = static_cast<int>(size);
}

// The type is compared along with the id. The name returned belongs to the plan, and a stream the
// plan does not list gives null.
const std::string* CZeDvdInput::TrackName(const AVStream* stream) const {
  const ZeDiscTitle& facts = m_plan->facts;
  for (size_t i = 0; i < m_plan->audioStreamIds.size(); ++i)
    if (stream->codecpar->codec_type == AVMEDIA_TYPE_AUDIO && stream->id == m_plan->audioStreamIds[i])
      return &facts.audio[i].name;
  for (size_t i = 0; i < m_plan->subtitleStreamIds.size(); ++i)
    if (stream->codecpar->codec_type == AVMEDIA_TYPE_SUBTITLE &&
        stream->id == m_plan->subtitleStreamIds[i])
      return &facts.subtitles[i].name;
  return nullptr;
}
