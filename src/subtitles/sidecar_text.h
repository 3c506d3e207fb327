// The text of a subtitle file beside a film, brought to UTF-8: its
// character set named by the user or found from the bytes.
#pragma once

#include <string>

// The character set of bytes: "UTF-8" after a UTF-8 byte-order mark,
// "UTF-16LE"/"UTF-16BE" after their marks or when the zero bytes of mostly
// ASCII text say so, "UTF-8" when every sequence is valid UTF-8, else
// "CP1252" (the usual set of Western subtitle files that are not UTF-8).
std::string ZeDetectSubtitleCharset(const std::string& bytes);

struct ZeSidecarText {
  std::string utf8;        // the whole file, without a byte-order mark
  std::string charset;     // the set it was read in
  long long replaced = 0;  // bytes not valid in that set, each now U+FFFD
};

// Converts bytes from charset ("" = detected) to UTF-8 with iconv. False
// only when iconv knows no such set (or memory runs out), with error.
bool ZeConvertSubtitleText(const std::string& bytes, const std::string& charset, ZeSidecarText& text,
                           std::string& error);
