// A subtitle file given beside the input: read, brought to UTF-8 and opened
// as a decoder of its own, whose subtitles take the place of the input's.
#pragma once

#include <memory>
#include <string>
#include <vector>

class CZeDecoder;

class CZeSubtitleFileSource {
public:
  CZeSubtitleFileSource() = default;
  // Closes the decoder and removes the UTF-8 copy it read.
  ~CZeSubtitleFileSource();
  CZeSubtitleFileSource(const CZeSubtitleFileSource&) = delete;
  CZeSubtitleFileSource& operator=(const CZeSubtitleFileSource&) = delete;

  // Opens path (.srt, .ass, .ssa, .vtt) read in charset ("" = found from
  // the file) with its first subtitle stream chosen. False with the sentence
  // for the user; refused is then true when the request itself is wrong (the
  // kind of file, the character set) rather than the file.
  bool open(const std::string& path, const std::string& charset, std::string& error, bool& refused);
  CZeDecoder* decoder() const { return m_decoder.get(); }
  // What the user should know of a file that opened: bytes not valid in its
  // character set (shown as U+FFFD), lines that end before they start.
  const std::vector<std::string>& notes() const { return m_notes; }

private:
  bool writeCopy(const std::string& utf8, const std::string& extension, std::string& error);
  bool openDecoder(std::string& error);

  std::string m_copyPath;
  std::unique_ptr<CZeDecoder> m_decoder;
  std::vector<std::string> m_notes;
};
