// Process-wide cache of fonts, one face per (family, pixel size) found
// through fontconfig and loaded with FreeType, with the rendered glyphs of
// each face. FreeType faces are not thread-safe, so a face is only handed out
// together with the cache's lock.
#pragma once

#include <stdint.h>

#include <mutex>
#include <string>
#include <vector>

typedef struct _FcConfig FcConfig;

// The family used when a font names none.
extern const char kZeDefaultFontFamily[];

// One rendered glyph: anti-aliased coverage (0 to 255), rows of width bytes,
// placed left pixels right of the pen and top pixels above the baseline.
struct ZeGlyph {
  int advance = 0;
  int left = 0;
  int top = 0;
  int width = 0;
  int rows = 0;
  std::vector<uint8_t> coverage;
};

struct ZeFontFace;

// A face borrowed from the cache; the cache stays locked while it lives.
class ZeFontLease {
public:
  ZeFontLease() = default;
  ZeFontLease(ZeFontLease&&) = default;
  ZeFontLease& operator=(ZeFontLease&&) = default;

  explicit operator bool() const { return m_face != nullptr; }
  // The glyph of a code point (the face's missing-glyph box when it has
  // none), rendered on first use; null when FreeType cannot render it.
  // Valid while the lease lives.
  const ZeGlyph* Glyph(char32_t point);
  // Distance between baselines and from a line's top to its baseline.
  int LineHeight() const;
  int Ascender() const;

private:
  friend class CZeFontCache;
  std::unique_lock<std::mutex> m_lock;
  ZeFontFace* m_face = nullptr;
};

class CZeFontCache {
public:
  static CZeFontCache& Instance();

  // The face of family (empty: the default family) at pixelSize, loaded on
  // first use. When fontconfig's match for the family cannot be loaded, any
  // font fontconfig lists is used instead; with none at all the lease is
  // empty. Any thread may call; the lease must not outlive the call's scope.
  ZeFontLease Acquire(const std::string& family, int pixelSize);

  // Tests only: drops every cached face and looks fonts up in config from
  // now on (null: fontconfig's current configuration). The cache does not
  // take ownership of config.
  void UseConfigForTesting(FcConfig* config);

private:
  CZeFontCache() = default;
  ~CZeFontCache();
  CZeFontCache(const CZeFontCache&) = delete;
  CZeFontCache& operator=(const CZeFontCache&) = delete;

  struct Impl;
  Impl& impl();
  std::mutex m_mutex;
  Impl* m_impl = nullptr;
};
