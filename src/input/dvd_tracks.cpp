/*
 * Turns the language code, audio format and channel count of a track record into a track
 * description with a display name, and works out the stream id the demuxer gives an audio track.
 * Both track builders share namedTrack for language and format, then compose the name from its
 * result. For example, language 0x656E, format 0 and channelsLessOne 5 give "English AC-3 5.1".
 * Unlisted languages and formats get a fallback text instead of an error.
 */
#include "input/dvd_tracks.h"

#include <ctype.h>

#include <string>

namespace {

struct LanguageName {
  const char* code;
  const char* name;
};

// The languages found on most discs; others show as their code.
const LanguageName kLanguages[] = {
    {"en", "English"},   {"fr", "French"},    {"de", "German"},    {"es", "Spanish"},
    {"it", "Italian"},   {"ja", "Japanese"},  {"zh", "Chinese"},   {"ko", "Korean"},
    {"nl", "Dutch"},     {"pt", "Portuguese"}, {"ru", "Russian"},  {"sv", "Swedish"},
    {"da", "Danish"},    {"no", "Norwegian"}, {"fi", "Finnish"},   {"pl", "Polish"},
    {"cs", "Czech"},     {"hu", "Hungarian"}, {"el", "Greek"},     {"tr", "Turkish"},
    {"he", "Hebrew"},    {"ar", "Arabic"},    {"hi", "Hindi"},     {"th", "Thai"},
    {"is", "Icelandic"}, {"ro", "Romanian"},  {"hr", "Croatian"},  {"sk", "Slovak"},
    {"sl", "Slovenian"}, {"bg", "Bulgarian"}, {"uk", "Ukrainian"}, {"ca", "Catalan"},
};

std::string languageCode(uint16_t langCode) {
  char first = static_cast<char>(langCode >> 8), second = static_cast<char>(langCode & 0xFF);
  // Both bytes must be letters, so 0 gives an empty code, which languageName shows as "Unknown".
  // The casts matter because isalpha is undefined for negative char values.
  if (!isalpha(static_cast<unsigned char>(first)) || !isalpha(static_cast<unsigned char>(second)))
    return "";
  return {static_cast<char>(tolower(first)), static_cast<char>(tolower(second))};
}

std::string languageName(const std::string& code) {
  if (code.empty()) return "Unknown";
  for (const LanguageName& l : kLanguages)
    if (code == l.code) return l.name;
  // A code outside the table is its own name, already in lower case.
  return code;
}

const char* audioFormatName(int audioFormat) {
  switch (audioFormat) {
    case 0: return "AC-3";
    case 2: case 3: return "MPEG";
    case 4: return "LPCM";
    case 6: return "DTS";
    default: return "audio";
  }
}

// Six channels are five and the low-frequency one.
std::string channelText(int channels) {
  if (channels == 6) return "5.1";
  if (channels == 8) return "7.1";
  // Other counts are shown with no low-frequency channel: 2 gives "2.0".
  return std::to_string(channels) + ".0";
}

ZeDiscTrack namedTrack(uint16_t langCode, const char* format) {
  ZeDiscTrack t;
  t.languageCode = languageCode(langCode);
  t.language = languageName(t.languageCode);
  t.format = format;
  return t;
}

}  // namespace

ZeDiscTrack ZeDvdAudioTrack(uint16_t langCode, int audioFormat, int channelsLessOne) {
  ZeDiscTrack t = namedTrack(langCode, audioFormatName(audioFormat));
  // The record holds the count less one, so 1 means stereo.
  t.channels = channelsLessOne + 1;
  t.name = t.language + " " + t.format + " " + channelText(t.channels);
  return t;
}

ZeDiscTrack ZeDvdSubtitleTrack(uint16_t langCode) {
  ZeDiscTrack t = namedTrack(langCode, "VobSub");
  t.name = t.language + " " + t.format;
  return t;
}

int ZeDvdAudioStreamId(int audioFormat, int number) {
  // MPEG audio has stream ids of its own, while the other formats are told apart by ranges of
  // substream numbers. Track number 1 becomes 0x81 as AC-3, 0x89 as DTS, 0xA1 as LPCM and 0x1C1 as
  // MPEG. An unlisted format takes the AC-3 range.
  switch (audioFormat) {
    case 2: case 3: return 0x1C0 + number;
    case 4: return 0xA0 + number;
    case 6: return 0x88 + number;
    default: return 0x80 + number;
  }
}
