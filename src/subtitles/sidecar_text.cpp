#include "subtitles/sidecar_text.h"

#include <errno.h>
#include <iconv.h>
#include <strings.h>

#include <algorithm>
#include <memory>
#include <new>

namespace {

const char kUtf8Mark[] = "\xEF\xBB\xBF";
const char kReplacement[] = "\xEF\xBF\xBD";  // U+FFFD

bool startsWith(const std::string& bytes, const char* mark, size_t length) {
  return bytes.size() >= length && bytes.compare(0, length, mark, length) == 0;
}

// Length of the UTF-8 sequence at bytes[i], 0 when it is not one (overlong
// forms, surrogates and values past U+10FFFF included).
size_t utf8SequenceAt(const std::string& bytes, size_t i) {
  const unsigned char* s = reinterpret_cast<const unsigned char*>(bytes.data()) + i;
  size_t left = bytes.size() - i;
  unsigned char c = s[0];
  if (c < 0x80) return 1;
  size_t length = c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
  if (length == 0 || left < length) return 0;
  for (size_t k = 1; k < length; ++k)
    if ((s[k] & 0xC0) != 0x80) return 0;
  if (c == 0xE0 && s[1] < 0xA0) return 0;
  if (c == 0xED && s[1] > 0x9F) return 0;
  if (c == 0xF0 && s[1] < 0x90) return 0;
  if (c == 0xF4 && s[1] > 0x8F) return 0;
  return length;
}

bool validUtf8(const std::string& bytes) {
  for (size_t i = 0; i < bytes.size();) {
    size_t length = utf8SequenceAt(bytes, i);
    if (length == 0) return false;
    i += length;
  }
  return true;
}

// UTF-16 without a mark: subtitle files are mostly ASCII (times, numbers,
// markup), which UTF-16 writes with a zero byte in every pair, second for
// little-endian and first for big-endian; 8-bit subtitle text holds no
// zero bytes. Empty when the bytes do not look so.
std::string unmarkedUtf16(const std::string& bytes) {
  const size_t pairs = std::min<size_t>(bytes.size(), 4096) / 2;
  size_t zeroFirst = 0, zeroSecond = 0;
  for (size_t i = 0; i < pairs; ++i) {
    zeroFirst += bytes[2 * i] == '\0';
    zeroSecond += bytes[2 * i + 1] == '\0';
  }
  // A few characters of other blocks have a zero byte of their own (U+4E00).
  if (zeroSecond * 4 > pairs && zeroFirst * 8 < zeroSecond) return "UTF-16LE";
  if (zeroFirst * 4 > pairs && zeroSecond * 8 < zeroFirst) return "UTF-16BE";
  return "";
}

struct IconvCloser {
  void operator()(void* cd) const { iconv_close(static_cast<iconv_t>(cd)); }
};

// The whole input through cd; a sequence not valid in the source set
// becomes U+FFFD and the conversion carries on after its first byte.
void convertAll(iconv_t cd, const std::string& bytes, size_t from, ZeSidecarText& text) {
  char* in = const_cast<char*>(bytes.data()) + from;
  size_t inLeft = bytes.size() - from;
  char buffer[16384];
  while (inLeft > 0) {
    char* out = buffer;
    size_t outLeft = sizeof(buffer);
    size_t result = iconv(cd, &in, &inLeft, &out, &outLeft);
    text.utf8.append(buffer, static_cast<size_t>(out - buffer));
    if (result != static_cast<size_t>(-1) || errno == E2BIG) continue;
    // EILSEQ, or EINVAL for a sequence cut short by the end of the file.
    text.utf8 += kReplacement;
    ++text.replaced;
    ++in;
    --inLeft;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
  }
}

}  // namespace

std::string ZeDetectSubtitleCharset(const std::string& bytes) {
  if (startsWith(bytes, kUtf8Mark, 3)) return "UTF-8";
  if (startsWith(bytes, "\xFF\xFE", 2)) return "UTF-16LE";
  if (startsWith(bytes, "\xFE\xFF", 2)) return "UTF-16BE";
  std::string utf16 = unmarkedUtf16(bytes);
  if (!utf16.empty()) return utf16;
  return validUtf8(bytes) ? "UTF-8" : "CP1252";
}

bool ZeConvertSubtitleText(const std::string& bytes, const std::string& charset, ZeSidecarText& text,
                           std::string& error) {
  text = ZeSidecarText();
  text.charset = charset.empty() ? ZeDetectSubtitleCharset(bytes) : charset;
  iconv_t cd = iconv_open("UTF-8", text.charset.c_str());
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    error = "unknown character set '" + text.charset + "'";
    return false;
  }
  std::unique_ptr<void, IconvCloser> owner(cd);
  // The marks are not text.
  size_t from = 0;
  if (strcasecmp(text.charset.c_str(), "UTF-8") == 0 && startsWith(bytes, kUtf8Mark, 3)) from = 3;
  if ((strcasecmp(text.charset.c_str(), "UTF-16LE") == 0 && startsWith(bytes, "\xFF\xFE", 2)) ||
      (strcasecmp(text.charset.c_str(), "UTF-16BE") == 0 && startsWith(bytes, "\xFE\xFF", 2)))
    from = 2;
  try {
    text.utf8.reserve(bytes.size() + bytes.size() / 2);
    convertAll(cd, bytes, from, text);
  } catch (const std::bad_alloc&) {
    error = "memory ran out reading the subtitle file";
    return false;
  }
  return true;
}
