/*
 * Converts between UTF-8 and UTF-16, and measures and copies UTF-16 strings. The public converters
 * share one decoder and one encoder, each with a flag that tells text from paths. In text, what
 * can't be converted becomes U+FFFD. In paths, each undecodable byte is kept as a lone surrogate,
 * so a file name that isn't valid UTF-8 comes back byte for byte.
 */
#include <duvizeziru/core/text.h>

namespace {

const char16_t kReplacement = 0xFFFD;

// Above U+FFFF a surrogate pair is written: U+1F600 leaves 0xF600 after the subtraction, which
// gives 0xD83D and 0xDE00.
void appendCodePoint(std::u16string& out, uint32_t cp) {
  if (cp < 0x10000) {
    out.push_back(static_cast<char16_t>(cp));
  } else {
    cp -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
  }
}

// Decodes one UTF-8 sequence at s[i]; returns its length, 0 when invalid.
size_t decodeUtf8(const unsigned char* s, size_t n, size_t i, uint32_t& cp) {
  unsigned char c = s[i];
  size_t len;
  uint32_t minimum;
  if (c < 0x80) { cp = c; return 1; }
  // The lead byte gives the length and the top bits of the code point; minimum is the smallest
  // value that needs this length.
  if ((c & 0xE0) == 0xC0) { len = 2; cp = c & 0x1F; minimum = 0x80; }
  else if ((c & 0xF0) == 0xE0) { len = 3; cp = c & 0x0F; minimum = 0x800; }
  else if ((c & 0xF8) == 0xF0) { len = 4; cp = c & 0x07; minimum = 0x10000; }
  else return 0;
  // A sequence cut off by the end of the text is invalid, and the test keeps the loop below inside
  // the buffer.
  if (i + len > n) return 0;
  for (size_t k = 1; k < len; ++k) {
    if ((s[i + k] & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (s[i + k] & 0x3F);
  }
  // Refuses overlong forms, values past the end of Unicode and encoded surrogates. The bytes C0
  // 80, for example, decode to 0, which is below the minimum of 0x80.
  if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return len;
}

// An undecodable byte of a path travels as the lone surrogate U+DC00 + byte.
const char16_t kEscapedByteBase = 0xDC00;

// The range starts at 0xDC80 because bytes below 0x80 always decode and so are never escaped.
bool isEscapedByte(char16_t unit) { return unit >= 0xDC80 && unit <= 0xDCFF; }

std::u16string decodeText(const std::string& text, bool escapeBytes) {
  std::u16string out;
  out.reserve(text.size());
  const unsigned char* s = reinterpret_cast<const unsigned char*>(text.data());
  size_t n = text.size();
  for (size_t i = 0; i < n;) {
    uint32_t cp = 0;
    size_t len = decodeUtf8(s, n, i, cp);
    if (len == 0) {
      out.push_back(escapeBytes ? static_cast<char16_t>(kEscapedByteBase + s[i]) : kReplacement);
      // Moving on by one byte gives one unit for each bad byte: E2 82 41 becomes two replacements,
      // then the letter A.
      ++i;
    } else {
      appendCodePoint(out, cp);
      i += len;
    }
  }
  return out;
}

void appendUtf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

std::string encodeText(const std::u16string& text, bool escapedBytes) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    uint32_t cp = text[i];
    // Whole pairs are tested first; otherwise a low half between 0xDC80 and 0xDCFF would be taken
    // for an escaped byte.
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (escapedBytes && isEscapedByte(text[i])) {
      // The original byte goes out as it is, past the UTF-8 encoder: 0xDCE9 becomes the single
      // byte E9.
      out.push_back(static_cast<char>(cp - kEscapedByteBase));
      continue;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = kReplacement;
    }
    appendUtf8(out, cp);
  }
  return out;
}

}  // namespace

std::u16string ZeUtf8ToUtf16(const std::string& text) { return decodeText(text, false); }

std::u16string ZePathToUtf16(const std::string& bytes) { return decodeText(bytes, true); }

std::u16string ZeUtf8ToUtf16(const char* text) {
  return text ? ZeUtf8ToUtf16(std::string(text)) : std::u16string();
}

std::string ZeUtf16ToUtf8(const std::u16string& text) { return encodeText(text, false); }

std::string ZeUtf16ToPath(const std::u16string& path) { return encodeText(path, true); }

std::string ZeUtf16ToPath(const ZeWChar* path) {
  return path ? encodeText(std::u16string(path), true) : std::string();
}

std::string ZeUtf16ToUtf8(const ZeWChar* text) {
  return text ? ZeUtf16ToUtf8(std::u16string(text)) : std::string();
}

size_t ZeWStrLen(const ZeWChar* text) {
  if (!text) return 0;
  size_t n = 0;
  while (text[n]) ++n;
  return n;
}

// Copies at most dstUnits - 1 units and then terminates, so 4 units of room turn "abcdef" into
// "abc" and return 3. A null source leaves an empty string.
size_t ZeWStrCopy(ZeWChar* dst, size_t dstUnits, const ZeWChar* src) {
  if (!dst || dstUnits == 0) return 0;
  size_t n = 0;
  if (src) {
    while (n + 1 < dstUnits && src[n]) {
      dst[n] = src[n];
      ++n;
    }
  }
  dst[n] = 0;
  return n;
}
