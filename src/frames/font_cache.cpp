/*
 * Finds a font file for a family, opens it at a pixel size and keeps the face and its rendered
 * glyphs for later calls. Acquire takes the cache's mutex, gets the face from Impl and moves the
 * lock into the lease, so glyph rendering through the lease runs under that same lock. Impl
 * remembers the file chosen for a family apart from the faces, so a second size of a family skips
 * the fontconfig search. A thread must end one lease before it acquires another, because the mutex
 * is not recursive.
 */
#include "frames/font_cache.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <map>
#include <unordered_map>
#include <utility>

const char kZeDefaultFontFamily[] = "DejaVu Sans";

namespace {

// Rendered glyphs kept per face between leases; past this the face's glyph
// cache starts afresh at the next lease rather than growing forever (never
// during one, whose glyphs stay valid until it ends).
const size_t kMaxGlyphsPerFace = 4096;

// FreeType renders into the face's single glyph slot, which the next load overwrites, so the
// pixels are copied into glyph. Bitmaps that are neither mono nor grey, or that are stored
// bottom-up, are refused.
bool renderGlyph(FT_Face face, char32_t point, ZeGlyph& glyph) {
  if (FT_Load_Char(face, point, FT_LOAD_RENDER) != 0) return false;
  FT_GlyphSlot slot = face->glyph;
  const FT_Bitmap& bitmap = slot->bitmap;
  bool mono = bitmap.pixel_mode == FT_PIXEL_MODE_MONO;
  if (bitmap.pitch < 0 || (!mono && bitmap.pixel_mode != FT_PIXEL_MODE_GRAY)) return false;
  // The advance is in 1/64 pixel and is rounded to nearest: 7.5 pixels is 480, and (480 + 32) >> 6
  // = 8.
  glyph.advance = static_cast<int>((slot->advance.x + 32) >> 6);
  glyph.left = slot->bitmap_left;
  glyph.top = slot->bitmap_top;
  glyph.width = static_cast<int>(bitmap.width);
  glyph.rows = static_cast<int>(bitmap.rows);
  glyph.coverage.resize(static_cast<size_t>(glyph.width) * glyph.rows);
  for (int row = 0; row < glyph.rows; ++row) {
    const unsigned char* line = bitmap.buffer + static_cast<size_t>(row) * bitmap.pitch;
    uint8_t* out = glyph.coverage.data() + static_cast<size_t>(row) * glyph.width;
    // Mono rows hold eight pixels a byte, leftmost in the top bit: column 10 is bit 5 of byte 1,
    // and a set bit becomes 255.
    for (int column = 0; column < glyph.width; ++column)
      out[column] = mono ? ((line[column >> 3] >> (7 - (column & 7))) & 1) * 255 : line[column];
  }
  return true;
}

}  // namespace

// Does not release its FT_Face itself; Impl::dropFaces does that before it clears the map.
struct ZeFontFace {
  FT_Face face = nullptr;
  std::unordered_map<char32_t, ZeGlyph> glyphs;
};

// Pointers handed out earlier survive later insertions, since an unordered_map does not move its
// elements when it grows. A failed rendering is not remembered and is tried again on the next
// call.
const ZeGlyph* ZeFontLease::Glyph(char32_t point) {
  if (!m_face) return nullptr;
  auto known = m_face->glyphs.find(point);
  if (known != m_face->glyphs.end()) return &known->second;
  ZeGlyph glyph;
  if (!renderGlyph(m_face->face, point, glyph)) return nullptr;
  return &m_face->glyphs.emplace(point, std::move(glyph)).first->second;
}

int ZeFontLease::LineHeight() const {
  // Rounds up from 1/64 pixel so that lines do not overlap: 18.25 pixels is 1168, and (1168 + 63)
  // >> 6 = 19.
  return m_face ? static_cast<int>((m_face->face->size->metrics.height + 63) >> 6) : 0;
}

int ZeFontLease::Ascender() const {
  return m_face ? static_cast<int>((m_face->face->size->metrics.ascender + 63) >> 6) : 0;
}

struct CZeFontCache::Impl {
  FT_Library library = nullptr;
  FcConfig* config = nullptr;
  // Font file for each family asked for; "" when nothing loadable was found.
  std::map<std::string, std::string> files;
  std::map<std::pair<std::string, int>, ZeFontFace> faces;

  // Faces go before the library they belong to; config is borrowed and is not destroyed here.
  ~Impl() {
    dropFaces();
    if (library) FT_Done_FreeType(library);
  }

  void dropFaces() {
    for (auto& entry : faces) FT_Done_Face(entry.second.face);
    faces.clear();
    // The chosen files go too, as they depend on the configuration that was searched.
    files.clear();
  }

  // Opens the file briefly as a test, so library must already be initialised. Bitmap-only fonts
  // are refused because they cannot be set to an arbitrary pixel size.
  bool canLoad(const std::string& file) {
    FT_Face face = nullptr;
    if (file.empty() || FT_New_Face(library, file.c_str(), 0, &face) != 0) return false;
    bool scalable = FT_IS_SCALABLE(face);
    FT_Done_Face(face);
    return scalable;
  }

  std::string matchFamily(const std::string& family) {
    // The family goes in as a plain value: names may hold characters that
    // fontconfig's pattern syntax would read as sizes or styles.
    FcPattern* pattern = FcPatternCreate();
    if (!pattern) return std::string();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    // Both substitutions must run before FcFontMatch, which expects a pattern already completed by
    // the configuration's rules and the defaults.
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(config, pattern, &result);
    std::string file;
    FcChar8* path = nullptr;
    // path points into match, so it is copied to file before match is destroyed.
    if (match && FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path)
      file = reinterpret_cast<const char*>(path);
    if (match) FcPatternDestroy(match);
    FcPatternDestroy(pattern);
    return file;
  }

  // Last resort when the match is unusable: the first loadable listed font.
  std::string anyListedFont() {
    FcPattern* pattern = FcPatternCreate();
    FcObjectSet* objects = FcObjectSetBuild(FC_FILE, nullptr);
    FcFontSet* set = pattern && objects ? FcFontList(config, pattern, objects) : nullptr;
    std::string found;
    for (int i = 0; set && i < set->nfont && found.empty(); ++i) {
      FcChar8* path = nullptr;
      if (FcPatternGetString(set->fonts[i], FC_FILE, 0, &path) == FcResultMatch && path &&
          canLoad(reinterpret_cast<const char*>(path)))
        found = reinterpret_cast<const char*>(path);
    }
    if (set) FcFontSetDestroy(set);
    if (objects) FcObjectSetDestroy(objects);
    if (pattern) FcPatternDestroy(pattern);
    return found;
  }

  // The result is stored even when it is empty, so a family without a usable font costs one search
  // until dropFaces.
  const std::string& fileFor(const std::string& family) {
    auto known = files.find(family);
    if (known != files.end()) return known->second;
    std::string file = matchFamily(family);
    if (!canLoad(file)) file = anyListedFont();
    return files.emplace(family, file).first->second;
  }

  ZeFontFace* face(const std::string& family, int pixelSize) {
    auto key = std::make_pair(family, pixelSize);
    auto cached = faces.find(key);
    if (cached != faces.end()) return &cached->second;
    // Must come before fileFor, whose canLoad opens files with this library.
    if (!library && FT_Init_FreeType(&library) != 0) {
      library = nullptr;
      return nullptr;
    }
    const std::string& file = fileFor(family);
    FT_Face loaded = nullptr;
    if (file.empty() || FT_New_Face(library, file.c_str(), 0, &loaded) != 0) return nullptr;
    if (FT_Set_Pixel_Sizes(loaded, 0, static_cast<FT_UInt>(pixelSize)) != 0) {
      FT_Done_Face(loaded);
      return nullptr;
    }
    // Inserting into the map can throw while loaded still has no owner, so the face is released
    // here before the exception goes on.
    try {
      ZeFontFace& entry = faces[key];
      entry.face = loaded;
      return &entry;
    } catch (...) {
      FT_Done_Face(loaded);
      throw;
    }
  }
};

CZeFontCache& CZeFontCache::Instance() {
  // Never destroyed: drawing may still run while static objects go away.
  static CZeFontCache* cache = new CZeFontCache();
  return *cache;
}

CZeFontCache::~CZeFontCache() { delete m_impl; }

CZeFontCache::Impl& CZeFontCache::impl() {
  if (!m_impl) m_impl = new Impl();
  return *m_impl;
}

ZeFontLease CZeFontCache::Acquire(const std::string& family, int pixelSize) {
  ZeFontLease lease;
  if (pixelSize <= 0) return lease;
  lease.m_lock = std::unique_lock<std::mutex>(m_mutex);
  try {
    lease.m_face = impl().face(family.empty() ? kZeDefaultFontFamily : family, pixelSize);
    if (lease.m_face && lease.m_face->glyphs.size() >= kMaxGlyphsPerFace)
      lease.m_face->glyphs.clear();
  } catch (const std::bad_alloc&) {
    lease.m_face = nullptr;
  }
  // An empty lease must not keep other threads waiting, so it gives the lock back at once.
  if (!lease.m_face) lease.m_lock.unlock();
  return lease;
}

// Waits for a live lease to end, since dropping the faces would leave its pointers dangling.
void CZeFontCache::UseConfigForTesting(FcConfig* config) {
  std::lock_guard<std::mutex> guard(m_mutex);
  Impl& state = impl();
  state.dropFaces();
  state.config = config;
}
