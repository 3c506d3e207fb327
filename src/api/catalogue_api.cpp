/*
 * Lets C hosts read a profile catalogue and build muxer contexts from its entries. A handle holds
 * the loaded profiles and, at the same indexes, texts joined once at load; the getters return
 * pointers into these strings, valid until the handle is closed. A null handle stands for the
 * library's own catalogue, which is loaded on first use. Opening and building tell a failure
 * through the caller's buffer and the thread's last error, while the getters just return null or
 * 0.
 */
#include <duvizeziru/catalogue/catalogue_c.h>

#include <memory>
#include <new>

#include <duvizeziru/catalogue/catalogue.h>
#include <duvizeziru/catalogue/profile_builder.h>
#include <duvizeziru/profiles/muxer_context.h>

#include "api/c_text.h"
#include "api/conversion_options.h"
#include "api/thread_texts.h"

// Loaded once and never changed, so its texts can be handed out as they are.
struct ZeCatalogue {
  // Joined ahead of time because the getters return bare pointers: a string put together inside a
  // getter would be gone when it returned.
  struct Texts {
    std::string extensions, defaultFor, unavailable;
  };
  std::vector<ZeCatalogueProfile> profiles;
  // texts[i] belongs to profiles[i], and lookups use one index for both, so the two must keep the
  // same length and order.
  std::vector<Texts> texts;

  // Meant to run once on an empty object: a second run would append its texts behind the first
  // ones and break the pairing by index.
  bool load(const std::string& path, std::string& error) {
    if (!ZeLoadCatalogue(path, profiles, error)) return false;
    for (const ZeCatalogueProfile& p : profiles)
      texts.push_back({ZeJoinExtensions(p.extensions), ZeJoinExtensions(p.defaultFor), ZeProfileUnavailableReason(p)});
    return true;
  }

  // With 3 profiles, indexes 0 to 2 give an entry, while -1 and 3 give null.
  const ZeCatalogueProfile* at(int32_t index) const {
    return index >= 0 && static_cast<size_t>(index) < profiles.size() ? &profiles[index] : nullptr;
  }
};

namespace {

// The library's own catalogue, read on first use; empty when it cannot be.
const ZeCatalogue& libraryCatalogue() {
  // A local static is initialised once even when several threads arrive together. The object is
  // not deleted, so pointers into it hold until the process ends.
  static const ZeCatalogue* catalogue = [] {
    ZeCatalogue* c = new ZeCatalogue;
    std::string error;
    // Drops whatever a failed load left behind, so profiles and texts are empty together and each
    // index gives null.
    if (!c->load(ZeDefaultCataloguePath(), error)) *c = ZeCatalogue();
    return c;
  }();
  return *catalogue;
}

const ZeCatalogue& resolve(const ZeCatalogue* catalogue) { return catalogue ? *catalogue : libraryCatalogue(); }

// field must return a reference into the profile or its Texts. That is why the lambdas below spell
// out their return type: without it they would return a copy, and its c_str() would dangle.
template <class Field>
const char* textOf(const ZeCatalogue* catalogue, int32_t index, Field field) {
  const ZeCatalogue& c = resolve(catalogue);
  const ZeCatalogueProfile* p = c.at(index);
  return p ? field(*p, c.texts[index]).c_str() : nullptr;
}

}  // namespace

// The host owns the handle and ends it with ZeCloseCatalogue. A null or empty path opens the
// default catalogue.
ZeCatalogue* ZeOpenCatalogue(const char* path, char* error, size_t errorSize) {
  ZeClearLastError();
  std::unique_ptr<ZeCatalogue> catalogue(new (std::nothrow) ZeCatalogue);
  // Preset for the case where the allocation fails, since load, which would give another reason,
  // is then not called.
  std::string why = "out of memory";
  std::string chosen = ZeTextIn(path);
  if (catalogue && catalogue->load(chosen.empty() ? ZeDefaultCataloguePath() : chosen, why))
    return catalogue.release();
  ZeTellFailure(why, error, errorSize);
  return nullptr;
}

// Texts got from this handle end with it. Null does nothing; the library's own catalogue stays
// loaded.
void ZeCloseCatalogue(ZeCatalogue* catalogue) { delete catalogue; }

int32_t ZeGetCatalogueProfileCount(const ZeCatalogue* catalogue) {
  return static_cast<int32_t>(resolve(catalogue).profiles.size());
}

const char* ZeGetCatalogueProfileName(const ZeCatalogue* catalogue, int32_t index) {
  return textOf(catalogue, index, [](const ZeCatalogueProfile& p, const ZeCatalogue::Texts&) -> const std::string& {
    return p.name;
  });
}

const char* ZeGetCatalogueProfileTitle(const ZeCatalogue* catalogue, int32_t index) {
  return textOf(catalogue, index, [](const ZeCatalogueProfile& p, const ZeCatalogue::Texts&) -> const std::string& {
    return p.title;
  });
}

const char* ZeGetCatalogueProfileContainer(const ZeCatalogue* catalogue, int32_t index) {
  return textOf(catalogue, index, [](const ZeCatalogueProfile& p, const ZeCatalogue::Texts&) -> const std::string& {
    return p.container;
  });
}

const char* ZeGetCatalogueProfileExtensions(const ZeCatalogue* catalogue, int32_t index) {
  return textOf(catalogue, index, [](const ZeCatalogueProfile&, const ZeCatalogue::Texts& t) -> const std::string& {
    return t.extensions;
  });
}

const char* ZeGetCatalogueProfileDefaultFor(const ZeCatalogue* catalogue, int32_t index) {
  return textOf(catalogue, index, [](const ZeCatalogueProfile&, const ZeCatalogue::Texts& t) -> const std::string& {
    return t.defaultFor;
  });
}

const char* ZeGetCatalogueProfileUnavailableReason(const ZeCatalogue* catalogue, int32_t index) {
  return textOf(catalogue, index, [](const ZeCatalogueProfile&, const ZeCatalogue::Texts& t) -> const std::string& {
    return t.unavailable;
  });
}

// 0 stands both for a profile without video and for an index out of range.
int32_t ZeGetCatalogueProfileWritesVideo(const ZeCatalogue* catalogue, int32_t index) {
  const ZeCatalogueProfile* p = resolve(catalogue).at(index);
  return p && !p->video.empty() ? 1 : 0;
}

int32_t ZeGetCatalogueProfileWritesAudio(const ZeCatalogue* catalogue, int32_t index) {
  const ZeCatalogueProfile* p = resolve(catalogue).at(index);
  return p && !p->audio.empty() ? 1 : 0;
}

const char* ZeGetDefaultProfileForPath(const ZeCatalogue* catalogue, const char* outputPath) {
  if (!outputPath) return nullptr;
  const ZeCatalogueProfile* p = ZeDefaultProfileFor(resolve(catalogue).profiles, ZeExtensionOf(outputPath));
  return p ? p->name.c_str() : nullptr;
}

// The returned pointer passes through CZeObject* before it becomes void*, because
// ZeMuxerContextOfHandle casts it back to exactly that type. Changing one side alone would break
// the handle.
void* ZeCreateMuxerContextFromCatalogue(const ZeCatalogue* catalogue, const char* name,
                                        const ZeConversionOptions* options, char* error, size_t errorSize) {
  ZeClearLastError();
  const ZeCatalogue& c = resolve(catalogue);
  std::string why;
  try {
    // entry points into c.profiles, so its distance from data() is its index: the third entry
    // gives 2 and is matched with texts[2].
    const ZeCatalogueProfile* entry = ZeFindCatalogueProfile(c.profiles, ZeTextIn(name));
    std::unique_ptr<CZeMuxerContext> profile;
    if (!entry) {
      why = "unknown profile '" + ZeTextIn(name) + "'; profiles: " + ZeCatalogueProfileNames(c.profiles);
    } else if (!c.texts[entry - c.profiles.data()].unavailable.empty()) {
      why = "profile " + entry->name + " cannot run here: " + c.texts[entry - c.profiles.data()].unavailable;
    } else {
      profile.reset(ZeBuildProfile(*entry, why));
    }
    // A null profile skips the choices and falls through to the failure report. When the choices
    // are refused, the unique_ptr frees the profile.
    if (profile && ZeApplyProfileChoices(*profile, ZeProfileChoicesOf(ZeReadConversionOptions(options)), why))
      return static_cast<void*>(static_cast<CZeObject*>(profile.release()));
  } catch (const std::exception& e) {
    why = e.what();
  }
  ZeTellFailure(why, error, errorSize);
  return nullptr;
}
