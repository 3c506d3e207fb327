// Process-wide cache of FreeType faces, one per (family, pixel size), found
// through fontconfig. FreeType faces are not thread-safe, so a face is only
// handed out together with the cache's lock.
#pragma once

#include <mutex>
#include <string>

#include <ft2build.h>
#include FT_FREETYPE_H

typedef struct _FcConfig FcConfig;

// The family used when a font names none.
extern const char kZeDefaultFontFamily[];

// A face borrowed from the cache; the cache stays locked while it lives.
class ZeFontLease {
public:
  ZeFontLease() = default;
  ZeFontLease(ZeFontLease&&) = default;
  ZeFontLease& operator=(ZeFontLease&&) = default;

  FT_Face Face() const { return m_face; }
  explicit operator bool() const { return m_face != nullptr; }

private:
  friend class CZeFontCache;
  std::unique_lock<std::mutex> m_lock;
  FT_Face m_face = nullptr;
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
