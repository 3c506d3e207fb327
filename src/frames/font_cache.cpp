#include "frames/font_cache.h"

#include <fontconfig/fontconfig.h>

#include <map>
#include <utility>

const char kZeDefaultFontFamily[] = "DejaVu Sans";

struct CZeFontCache::Impl {
  FT_Library library = nullptr;
  FcConfig* config = nullptr;
  // Font file for each family asked for; "" when nothing loadable was found.
  std::map<std::string, std::string> files;
  std::map<std::pair<std::string, int>, FT_Face> faces;

  ~Impl() {
    dropFaces();
    if (library) FT_Done_FreeType(library);
  }

  void dropFaces() {
    for (auto& entry : faces) FT_Done_Face(entry.second);
    faces.clear();
    files.clear();
  }

  bool canLoad(const std::string& file) {
    FT_Face face = nullptr;
    if (file.empty() || FT_New_Face(library, file.c_str(), 0, &face) != 0) return false;
    bool scalable = FT_IS_SCALABLE(face);
    FT_Done_Face(face);
    return scalable;
  }

  std::string matchFamily(const std::string& family) {
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(family.c_str()));
    if (!pattern) return std::string();
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(config, pattern, &result);
    std::string file;
    FcChar8* path = nullptr;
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

  const std::string& fileFor(const std::string& family) {
    auto known = files.find(family);
    if (known != files.end()) return known->second;
    std::string file = matchFamily(family);
    if (!canLoad(file)) file = anyListedFont();
    return files.emplace(family, file).first->second;
  }

  FT_Face face(const std::string& family, int pixelSize) {
    auto key = std::make_pair(family, pixelSize);
    auto cached = faces.find(key);
    if (cached != faces.end()) return cached->second;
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
    faces.emplace(key, loaded);
    return loaded;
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
  } catch (const std::bad_alloc&) {
    lease.m_face = nullptr;
  }
  if (!lease.m_face) lease.m_lock.unlock();
  return lease;
}

void CZeFontCache::UseConfigForTesting(FcConfig* config) {
  std::lock_guard<std::mutex> guard(m_mutex);
  Impl& state = impl();
  state.dropFaces();
  state.config = config;
}
