/*
 * Turns a subtitle file into a decoder of its own, one stage after another: check the extension,
 * read the bytes, convert them to UTF-8, write a temporary copy, survey that copy with FFmpeg,
 * then open it with CZeDecoder. The first stage that fails ends the chain. Helpers report a bare
 * reason, and open puts the option and path in front of it. The temporary copy stays on disk as
 * long as the object, because the decoder reads from it.
 */
#include "conversion/subtitle_file_source.h"

#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

#include <duvizeziru/conversion/conversion.h>
#include <duvizeziru/conversion/media_source.h>
#include <duvizeziru/core/text.h>
#include <duvizeziru/decoder/decoder.h>

#include "conversion/subtitle_track_choice.h"
#include "core/av_ptr.h"
#include "decoder/media_input.h"
#include "subtitles/sidecar_text.h"

namespace {

// Far beyond any film's subtitles: a bigger file is not one.
const std::streamoff kLargestFile = 64 << 20;
// How long a line that ends before it starts is shown instead.
const int kShownSecondsWithoutEnd = 2;

std::string extensionOf(const std::string& path) {
  size_t dot = path.find_last_of('.');
  size_t slash = path.find_last_of('/');
  // A dot before the last slash belongs to a folder: "/a.b/film" has its dot at 2 and its slash at
  // 4, so the result is "". Otherwise the dot is kept in the result, as knownExtension and the
  // suffix in writeCopy expect.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  return path.substr(dot);
}

bool knownExtension(const std::string& extension) {
  // Case is ignored, so ".SRT" passes; the copy then carries the extension as the user wrote it.
  for (const char* known : {".srt", ".ass", ".ssa", ".vtt"})
    if (strcasecmp(extension.c_str(), known) == 0) return true;
  return false;
}

bool readWhole(const std::string& path, std::string& bytes, std::string& error) {
  std::string why = ZeUnreadableReason(path);
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!why.empty() || !in) {
    error = "cannot read it: " + (why.empty() ? std::string("it cannot be opened") : why);
    return false;
  }
  // The stream was opened at its end, so its position is the file's size, and a file that is too
  // large is refused before its bytes fill memory. The seek back to 0 must follow, or the
  // iterators would find nothing to read.
  std::streamoff size = in.tellg();
  if (size > kLargestFile) {
    error = "it is too large to be a subtitle file";
    return false;
  }
  in.seekg(0);
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

// The lines FFmpeg reads from a subtitle file: how many, and how many end
// before they start. False when it reads no subtitle stream at all.
struct LineSurvey {
  long long lines = 0;
  long long backwards = 0;
};

bool surveyLines(const std::string& utf8Path, LineSurvey& survey) {
  CZeMediaInput input;
  if (input.Open(utf8Path.c_str()) < 0 || input.FindStreamInfo() < 0) return false;
  int subtitles = -1;
  // The loop stops at the first subtitle stream; packets of other streams are read below but not
  // counted.
  for (int i = 0; i < input.StreamCount() && subtitles < 0; ++i)
    if (input.Stream(i)->codecpar->codec_type == AVMEDIA_TYPE_SUBTITLE) subtitles = i;
  ZePacketPtr packet(av_packet_alloc());
  if (subtitles < 0 || !packet) return false;
  while (input.ReadFrame(packet.get()) >= 0) {
    if (packet->stream_index == subtitles) {
      ++survey.lines;
      // A duration of zero does not count as backwards.
      if (packet->duration < 0) ++survey.backwards;
    }
    // The same packet is filled again on the next turn, so its data is let go first.
    av_packet_unref(packet.get());
  }
  return true;
}

}  // namespace

CZeSubtitleFileSource::~CZeSubtitleFileSource() {
  // Members are destroyed after this body, so without the explicit reset the copy would be
  // unlinked while the decoder still had it open.
  m_decoder.reset();
  if (!m_copyPath.empty()) unlink(m_copyPath.c_str());
}

// FFmpeg finds the format from the name and the text, so the copy keeps the
// file's extension; it is private to this process.
bool CZeSubtitleFileSource::writeCopy(const std::string& utf8, const std::string& extension,
                                      std::string& error) {
  const char* folder = getenv("TMPDIR");
  // An empty TMPDIR counts as unset.
  std::string pattern = std::string(folder && *folder ? folder : "/tmp") + "/duvizeziru-subtitles-XXXXXX" +
                        extension;
  // mkstemps replaces the six X in place, so it needs a writable buffer, and the suffix length (4
  // for ".srt") tells it where they end.
  int fd = mkstemps(&pattern[0], static_cast<int>(extension.size()));
  if (fd < 0) {
    error = "cannot make a temporary copy of it: " + std::string(strerror(errno));
    return false;
  }
  // Stored before the first write, so the destructor removes the copy even when writing or opening
  // it fails.
  m_copyPath = pattern;
  size_t done = 0;
  while (done < utf8.size()) {
    // write may take fewer bytes than it is offered; the loop goes on from done, and an early
    // break shows below as done short of the size.
    ssize_t n = write(fd, utf8.data() + done, utf8.size() - done);
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  // close stands first in the condition so that the descriptor is closed after a short write too;
  // its own failure also counts as a failed write.
  bool written = close(fd) == 0 && done == utf8.size();
  if (!written) error = "cannot write a temporary copy of it";
  return written;
}

// A file of subtitles alone is no film to convert: the decoder is made for
// it directly, its subtitle stream chosen and nothing else decoded.
bool CZeSubtitleFileSource::openDecoder(std::string& error) {
  LineSurvey survey;
  // The survey comes before the decoder so that an unreadable file, a file without lines and a
  // stream that cannot be decoded each get their own message.
  if (!surveyLines(m_copyPath, survey)) {
    error = "it holds no subtitles that can be read (not SubRip, ASS/SSA or WebVTT)";
    return false;
  }
  if (survey.lines == 0) {
    error = "it holds no subtitle lines";
    return false;
  }
  std::u16string wide = ZePathToUtf16(m_copyPath);
  m_decoder.reset(new CZeDecoder(wide.c_str()));
  // Its getLastError says "no usable stream": it counts video and audio.
  std::string why;
  // The count is tested separately because the automatic choice succeeds when there are no
  // streams. The text in why speaks of --subtitle-stream, so it is dropped for a message about the
  // file.
  if (m_decoder->GetSubtitleStreamCount() == 0 ||
      !ZeChooseSubtitleStream(*m_decoder, ZeConversionSettings::kAutomaticStream, why)) {
    m_decoder.reset();
    error = "its subtitles cannot be decoded";
    return false;
  }
  m_decoder->SetVideoStreamIndex(-1);
  m_decoder->SetAudioStreamIndex(-1);
  if (survey.backwards > 0)
    m_notes.push_back("the subtitle file has " + std::to_string(survey.backwards) +
                      " line(s) that end before they start; each is shown for " +
                      std::to_string(kShownSecondsWithoutEnd) + " s");
  return true;
}

bool CZeSubtitleFileSource::open(const std::string& path, const std::string& charset, std::string& error,
                                 bool& refused) {
  const std::string shown = "--subtitle-file '" + path + "': ";
  // refused follows the stages: true while the extension is judged, false for reading and opening,
  // and true again for a failed conversion if the user named a character set.
  refused = true;
  std::string extension = extensionOf(path);
  if (!knownExtension(extension)) {
    error = shown + "a subtitle file is .srt, .ass, .ssa or .vtt";
    return false;
  }
  std::string bytes;
  ZeSidecarText text;
  refused = false;
  if (!readWhole(path, bytes, error)) {
    error = shown + error;
    return false;
  }
  if (!ZeConvertSubtitleText(bytes, charset, text, error)) {
    refused = !charset.empty();
    error = (refused ? "--subtitle-charset: " : shown) + error;
    return false;
  }
  bytes.clear();
  if (!writeCopy(text.utf8, extension, error) || !openDecoder(error)) {
    error = shown + error;
    return false;
  }
  // openDecoder may already have added its note about backwards lines; this one is inserted ahead
  // of it.
  if (text.replaced > 0)
    m_notes.insert(m_notes.begin(), "the subtitle file has " + std::to_string(text.replaced) +
                                        " byte(s) that are not valid " + text.charset +
                                        "; they show as \xEF\xBF\xBD (--subtitle-charset names the file's set)");
  return true;
}
