// Construction, copying and the per-kind operations of CZeMuxerContext.
#include <duvizeziru/profiles/muxer_context.h>

#include <new>

#include "profiles/codec_slots.h"
#include "profiles/frame_timing.h"
#include "profiles/muxer_table.h"
#include "profiles/owned_text.h"

CZeMuxerContext::CZeMuxerContext(ZeMuxerID container, unsigned profileId, unsigned formatId)
    : m_profileId(profileId), m_formatId(formatId), m_container(container) {}

// The texts and codec slots are left to the body because each needs its own allocation. The save
// buffer is not taken over: every profile deletes its own, so sharing the pointer would free it
// twice.
CZeMuxerContext::CZeMuxerContext(const CZeMuxerContext& other)
    : CZeObject(other),
      m_profileId(other.m_profileId),
      m_formatId(other.m_formatId),
      m_container(other.m_container),
      m_longNameLangId(other.m_longNameLangId),
      m_descriptionLangId(other.m_descriptionLangId),
      m_pixAspect(other.m_pixAspect),
      m_norm(other.m_norm) {
  try {
    m_longName = ZeNewOwnedText(other.m_longName);
    m_description = ZeNewOwnedText(other.m_description);
    copyKind(m_video, other.m_video);
    copyKind(m_audio, other.m_audio);
    copyKind(m_subtitle, other.m_subtitle);
  } catch (...) {
    // The destructor does not run for a half-built object.
    releaseAll();
    throw;
  }
}

// Slots below the source's count are assigned into when occupied (the
// context keeps its owner) and filled with a copy owned by, and pointing
// at, this profile when empty; the surplus is deleted.
// When memory runs out the kind keeps the contexts copied so far and the
// exception goes on.
void CZeMuxerContext::copyKind(ZeCodecSlots& target, const ZeCodecSlots& source) {
  // Declared outside the try block so that the handler knows how many slots were completed.
  int i = 0;
  try {
    for (; i < source.count; ++i) {
      if (target.slots[i]) {
        *target.slots[i] = *source.slots[i];
      } else {
        target.slots[i] = new CZeEncodecContext(*source.slots[i]);
        // The owner must be this profile, since an encode context asks its owner for the container
        // and norm when it works out frame timing.
        target.slots[i]->setOwner(this);
      }
    }
  } catch (...) {
    ZeDeleteSlotsFrom(target, i);
    target.count = i;
    // The choice must stay inside the shortened list. If copying stops at slot 2 and the source
    // had chosen 2, the choice becomes 0; if it stops at slot 0, a source choice of 1 becomes -1.
    target.chosen = source.chosen < i ? source.chosen : (i > 0 ? 0 : -1);
    throw;
  }
  ZeDeleteSlotsFrom(target, source.count);
  target.count = source.count;
  target.chosen = source.chosen;
}

void CZeMuxerContext::copyTexts(const CZeMuxerContext& other) {
  // Each replacement keeps its old text on failure, and a failed long name skips the description.
  // Assignment still carries on with the remaining fields.
  if (!ZeReplaceOwnedText(m_longName, other.m_longName) ||
      !ZeReplaceOwnedText(m_description, other.m_description)) {
    LogMessage(ZE_LOG_ERROR, "Out of memory copying muxer context texts.");
  }
}

CZeMuxerContext& CZeMuxerContext::operator=(const CZeMuxerContext& other) {
  if (this == &other) return *this;
  m_profileId = other.m_profileId;
  m_formatId = other.m_formatId;
  m_container = other.m_container;
  copyTexts(other);
  m_longNameLangId = other.m_longNameLangId;
  m_descriptionLangId = other.m_descriptionLangId;
  // A failed assignment is reported through the log alone. The kind that ran out of memory is cut
  // short, the kinds after it keep their old contexts, and the pixel aspect and norm are still
  // taken over.
  try {
    copyKind(m_video, other.m_video);
    copyKind(m_audio, other.m_audio);
    copyKind(m_subtitle, other.m_subtitle);
  } catch (const std::bad_alloc&) {
    LogMessage(ZE_LOG_ERROR, "Out of memory copying muxer context codecs.");
  }
  m_pixAspect = other.m_pixAspect;
  m_norm = other.m_norm;
  return *this;
}

CZeMuxerContext::~CZeMuxerContext() { releaseAll(); }

// Serves both the destructor and the copy constructor's handler, so it has to cope with a profile
// whose texts or slots are only partly filled.
void CZeMuxerContext::releaseAll() {
  ZeFreeOwnedText(m_longName);
  ZeFreeOwnedText(m_description);
  for (ZeCodecSlots* kind : {&m_video, &m_audio, &m_subtitle}) {
    ZeDeleteSlotsFrom(*kind, 0);
    kind->count = 0;
  }
  delete[] m_saveBuffer;
  m_saveBuffer = nullptr;
}

// The caller owns the returned profile and gets null when memory runs out; the copy constructor
// has by then released whatever it had built.
CZeMuxerContext* CZeMuxerContext::clone() const {
  try {
    return new CZeMuxerContext(*this);
  } catch (const std::bad_alloc&) {
    LogMessage(ZE_LOG_ERROR, "Out of memory cloning a muxer context.");
    return nullptr;
  }
}

unsigned CZeMuxerContext::getProfileID() const { return m_profileId; }
unsigned CZeMuxerContext::getFormatID() const { return m_formatId; }
ZeMuxerID CZeMuxerContext::getMuxerID() const { return m_container; }
// Null when the container value has no row in the muxer table; the name getter behaves the same
// way.
const ZeWChar* CZeMuxerContext::getMuxerExtension() const { return ZeMuxerExtensionOf(m_container); }
const ZeWChar* CZeMuxerContext::getMuxerName() const { return ZeMuxerNameOf(m_container); }

// The text is copied, so the caller keeps its own buffer. Storing a new name frees the old one,
// which invalidates a pointer obtained earlier from getMuxerLongName.
void CZeMuxerContext::setLongName(const ZeWChar* name) {
  if (!ZeReplaceOwnedText(m_longName, name)) {
    LogMessage(ZE_LOG_ERROR, "Out of memory storing a muxer context name.");
  }
}

void CZeMuxerContext::setDesci(const ZeWChar* description) {
  if (!ZeReplaceOwnedText(m_description, description)) {
    LogMessage(ZE_LOG_ERROR, "Out of memory storing a muxer context description.");
  }
}

const ZeWChar* CZeMuxerContext::getMuxerLongName() const { return m_longName; }
const ZeWChar* CZeMuxerContext::getMuxerDesc() const { return m_description; }
void CZeMuxerContext::setLongNameLangID(unsigned id) { m_longNameLangId = id; }
unsigned CZeMuxerContext::getMuxerLongNameLangID() const { return m_longNameLangId; }
void CZeMuxerContext::setDesciLangID(unsigned id) { m_descriptionLangId = id; }
unsigned CZeMuxerContext::getMuxerDescLangID() const { return m_descriptionLangId; }

namespace {

// The kind's message is chosen by the caller: printf formats need literals.
bool AddToKind(ZeCodecSlots& kind, CZeEncodecContext* context) {
  // An accepted context belongs to the profile and is deleted with it; a rejected one stays with
  // the caller. The chosen index is not touched, so adding a context does not select it.
  if (!context || kind.count >= ZE_MAX_CODECS_PER_KIND) return false;
  kind.slots[kind.count++] = context;
  return true;
}

// An index out of range falls back to the first context, or to -1 when the kind is empty: with
// three contexts, 5 becomes 0. Contexts therefore have to be added before the default is set.
void SetDefaultInKind(ZeCodecSlots& kind, int index) {
  if (ZeSlotInRange(kind, index)) {
    kind.chosen = index;
  } else {
    kind.chosen = kind.count > 0 ? 0 : -1;
  }
}

// One message serves all three kinds, as hosts have always seen it.
void SetUsedInKind(ZeCodecSlots& kind, int index) {
  if (ZeSlotInRange(kind, index)) {
    kind.chosen = index;
    return;
  }
  CZeObject::LogMessage(ZE_LOG_INFO, "Error video codec index: %d, range: %d", index, kind.count);
}

}  // namespace

// A refusal is visible to the caller only through the log and an unchanged codec count.
void CZeMuxerContext::addVideoEncodeContext(CZeEncodecContext* context) {
  if (!AddToKind(m_video, context)) {
    LogMessage(ZE_LOG_ERROR, "Too many video codec in container or Error parameter.");
  }
}

void CZeMuxerContext::addAudioEncodeContext(CZeEncodecContext* context) {
  if (!AddToKind(m_audio, context)) {
    LogMessage(ZE_LOG_ERROR, "Too many audio codec in container or Error parameter.");
  }
}

void CZeMuxerContext::addSubpEncodecContext(CZeEncodecContext* context) {
  if (!AddToKind(m_subtitle, context)) {
    LogMessage(ZE_LOG_ERROR, "Too many subtitle codec in container or Error parameter.");
  }
}

void CZeMuxerContext::setDefaultVideoEncodec(int i) { SetDefaultInKind(m_video, i); }
void CZeMuxerContext::setDefaultAudioEncodec(int i) { SetDefaultInKind(m_audio, i); }
void CZeMuxerContext::setDefaultSubpEncodec(int i) { SetDefaultInKind(m_subtitle, i); }
void CZeMuxerContext::setUsedVideoCodec(int i) { SetUsedInKind(m_video, i); }
void CZeMuxerContext::setUsedAudioCodec(int i) { SetUsedInKind(m_audio, i); }
void CZeMuxerContext::setUsedSubpCodec(int i) { SetUsedInKind(m_subtitle, i); }
int CZeMuxerContext::getUsedVideoCodecIndex() const { return m_video.chosen; }
int CZeMuxerContext::getUsedAudioCodecIndex() const { return m_audio.chosen; }
int CZeMuxerContext::getUsedSubpCodecIndex() const { return m_subtitle.chosen; }
int CZeMuxerContext::getSupportVideoCodecCount() const { return m_video.count; }
int CZeMuxerContext::getSupportAudioCodecCount() const { return m_audio.count; }
int CZeMuxerContext::getSupportSubpCodecCount() const { return m_subtitle.count; }
CZeEncodecContext* CZeMuxerContext::getVideoCodec(int i) const { return ZeSlotAt(m_video, i); }
CZeEncodecContext* CZeMuxerContext::getAudioCodec(int i) const { return ZeSlotAt(m_audio, i); }
CZeEncodecContext* CZeMuxerContext::getSubpCodec(int i) const { return ZeSlotAt(m_subtitle, i); }
// The used-codec getters can return null when nothing is chosen; the bitrate and timing methods
// below check for that.
CZeEncodecContext* CZeMuxerContext::getUsedVideoCodec() const { return ZeSlotAt(m_video, m_video.chosen); }
CZeEncodecContext* CZeMuxerContext::getUsedAudioCodec() const { return ZeSlotAt(m_audio, m_audio.chosen); }
CZeEncodecContext* CZeMuxerContext::getUsedSubpCodec() const {
  return ZeSlotAt(m_subtitle, m_subtitle.chosen);
}

void CZeMuxerContext::setUsedPixAspect(ZePixAspect aspect) { m_pixAspect = aspect; }
ZePixAspect CZeMuxerContext::getUsedPixAspect() const { return m_pixAspect; }
void CZeMuxerContext::setUsedNorm(ZeNorm norm) { m_norm = norm; }
ZeNorm CZeMuxerContext::getUsedNorm() const { return m_norm; }

// Adds up the chosen video, audio and subtitle contexts, a missing one counting as nothing. The
// total is 64-bit because three int bitrates can exceed the int range.
int64_t CZeMuxerContext::getOutFileBitrate() {
  int64_t total = 0;
  for (const CZeEncodecContext* chosen : {getUsedVideoCodec(), getUsedAudioCodec(), getUsedSubpCodec()}) {
    if (chosen) total += chosen->getUsedBitrate();
  }
  return total;
}

// Without a chosen video context there is no timing: 1/1 and no duration,
// as an encode context without a frame rate reports.
double CZeMuxerContext::getFramerate() const {
  // The norm settles DVD-scale timing even without a video context, matching the first rule in the
  // encode context's readFrameTiming. The result is seconds per frame, 0.04 for PAL.
  if (m_container == ZE_MUXER_DVD_SCALE) return ZeNormFrameTiming(m_norm).duration;
  const CZeEncodecContext* video = getUsedVideoCodec();
  return video ? video->getUsedFramerate() : 0.0;
}

int CZeMuxerContext::getFramerateNum() const {
  // The numerator and denominator must follow the same branches as getFramerate, or the fraction
  // and the duration would disagree.
  if (m_container == ZE_MUXER_DVD_SCALE) return ZeNormFrameTiming(m_norm).num;
  const CZeEncodecContext* video = getUsedVideoCodec();
  return video ? video->getUsedFramerateNum() : 1;
}

int CZeMuxerContext::getFramerateDen() const {
  if (m_container == ZE_MUXER_DVD_SCALE) return ZeNormFrameTiming(m_norm).den;
  const CZeEncodecContext* video = getUsedVideoCodec();
  return video ? video->getUsedFramerateDen() : 1;
}
