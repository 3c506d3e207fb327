// Construction, copying and the list operations of CZeEncodecContext.
#include <duvizeziru/profiles/encode_context.h>

#include "profiles/codec_table.h"
#include "profiles/owned_text.h"
#include "profiles/profile_list_ops.h"

namespace {

// A source list without entries gives an empty list with nothing chosen.
template <class T>
void CopyList(ZeProfileList<T>& target, const ZeProfileList<T>& source) {
  if (source.entries.empty()) {
    ZeListClear(target);
    return;
  }
  // Assigning to a vector may keep its larger old capacity: three entries copied over fifty can
  // leave room for fifty. The shrink asks for that space back.
  target.entries = source.entries;
  target.entries.shrink_to_fit();
  // The index can be taken over unchanged because both lists now hold the same entries in the same
  // order.
  target.chosen = source.chosen;
}

}  // namespace

// The owner pointer is only stored; the destructor does not delete it.
CZeEncodecContext::CZeEncodecContext(ZeCodecID codec, CZeMuxerContext* owner)
    : m_owner(owner), m_codec(codec) {}

// The copy keeps the same owner but gets its own long name. The save buffer is left out of the
// list, since two contexts sharing that pointer would both delete it.
CZeEncodecContext::CZeEncodecContext(const CZeEncodecContext& other)
    : CZeObject(other),
      m_owner(other.m_owner),
      m_codec(other.m_codec),
      m_longName(ZeNewOwnedText(other.m_longName)),
      m_interlaced(other.m_interlaced),
      m_profile(other.m_profile),
      m_level(other.m_level),
      m_twoPass(other.m_twoPass),
      m_pixelAspectNum(other.m_pixelAspectNum),
      m_pixelAspectDen(other.m_pixelAspectDen) {
  try {
    CopyList(m_resolutions, other.m_resolutions);
    CopyList(m_framerates, other.m_framerates);
    CopyList(m_bitrates, other.m_bitrates);
    CopyList(m_samplerates, other.m_samplerates);
    CopyList(m_channels, other.m_channels);
    CopyList(m_sampleFormats, other.m_sampleFormats);
  } catch (...) {
    // The destructor does not run for a half-built object.
    ZeFreeOwnedText(m_longName);
    // Lists copied before the failure release themselves as members; only the raw name pointer
    // needs the explicit call above. The caller still sees the exception.
    throw;
  }
}

// Unlike the copy constructor, this leaves m_owner alone: the target stays with its own muxer
// context and merely takes over the settings. Its save buffer also stays its own. Failures are
// logged, not thrown.
CZeEncodecContext& CZeEncodecContext::operator=(const CZeEncodecContext& other) {
  if (this == &other) return *this;
  m_codec = other.m_codec;
  if (!ZeReplaceOwnedText(m_longName, other.m_longName)) {
    LogMessage(ZE_LOG_ERROR, "Out of memory copying an encode context name.");
  }
  // The first list that cannot be copied ends this block, so the lists after it keep their former
  // entries, while the plain values below are copied in either case.
  try {
    CopyList(m_resolutions, other.m_resolutions);
    CopyList(m_framerates, other.m_framerates);
    CopyList(m_bitrates, other.m_bitrates);
    CopyList(m_samplerates, other.m_samplerates);
    CopyList(m_channels, other.m_channels);
    CopyList(m_sampleFormats, other.m_sampleFormats);
  } catch (const std::bad_alloc&) {
    LogMessage(ZE_LOG_ERROR, "Out of memory copying an encode context.");
  }
  m_interlaced = other.m_interlaced;
  m_profile = other.m_profile;
  m_level = other.m_level;
  m_twoPass = other.m_twoPass;
  m_pixelAspectNum = other.m_pixelAspectNum;
  m_pixelAspectDen = other.m_pixelAspectDen;
  return *this;
}

// The save buffer was allocated with new[] by the blob writer, hence delete[]. A pointer handed
// out by saveData() ends its life here.
CZeEncodecContext::~CZeEncodecContext() {
  ZeFreeOwnedText(m_longName);
  delete[] m_saveBuffer;
}

ZeCodecID CZeEncodecContext::getCodecID() const { return m_codec; }
// The text still belongs to the context: the pointer is good only until the name is set again,
// another context is assigned, a blob is loaded or the context is destroyed.
const ZeWChar* CZeEncodecContext::getCodecLongName() const { return m_longName; }

void CZeEncodecContext::setCodecLongName(const ZeWChar* name) {
  if (!ZeReplaceOwnedText(m_longName, name)) {
    LogMessage(ZE_LOG_ERROR, "Out of memory storing an encode context name.");
  }
}

// The short name, tag and identifier are looked up from m_codec on each call, so they follow a
// codec changed by assignment or loading. The long name is stored separately and does not depend
// on them.
const ZeWChar* CZeEncodecContext::getCodecName() const { return ZeCodecNameOf(m_codec); }
unsigned CZeEncodecContext::getCodecTag() const { return ZeCodecTagOf(m_codec); }
int CZeEncodecContext::getCodecInterlID() const { return ZeCodecInterlIDOf(m_codec); }

namespace {

// Shared by all the add methods. A null entry is ignored without a message, and running out of
// memory is only logged, so a caller who must know whether the entry went in has to compare the
// list's count.
template <class T>
void AddEntry(ZeProfileList<T>& list, const T* entry) {
  if (!entry) return;
  if (!ZeListAdd(list, *entry)) {
    CZeObject::LogMessage(ZE_LOG_ERROR, "Out of memory adding a profile entry.");
  }
}

// The name lies inside the list's entry and is not a copy, so adding entries or reloading the list
// can invalidate the pointer.
template <class T>
const ZeWChar* EntryName(const ZeProfileList<T>& list, int index) {
  const T* entry = ZeListEntry(list, index);
  return entry ? entry->name : nullptr;
}

// A 0 can mean a missing entry or an entry whose value is 0; only the index compared with the
// count tells them apart.
int ElementValue(const ZeProfileList<ZeElement>& list, int index) {
  const ZeElement* entry = ZeListEntry(list, index);
  return entry ? entry->value : 0;
}

// Gives 0 when nothing is chosen, so callers need no check of the index first.
int ChosenValue(const ZeProfileList<ZeElement>& list) {
  const ZeElement* entry = ZeListChosen(list);
  return entry ? entry->value : 0;
}

}  // namespace

// Resolutions (num = height, den = width).
void CZeEncodecContext::addSupportResolution(const ZeRational* r) { AddEntry(m_resolutions, r); }
// Choosing a resolution, even the same one again, clears the pixel aspect. Set the aspect after
// the resolution, or it is lost.
void CZeEncodecContext::setDefaultResolution(int i) {
  ZeListSetDefault(m_resolutions, i);
  setUsedPixelAspect(0, 0);
}
void CZeEncodecContext::setUsedResolution(int i) {
  ZeListSetUsed(m_resolutions, i);
  setUsedPixelAspect(0, 0);
}
int CZeEncodecContext::getUsedResolutionIndex() const { return m_resolutions.chosen; }
int CZeEncodecContext::getSupportResolutionCount() const { return ZeListCount(m_resolutions); }
// Gives write access to the stored entry. A size changed through this pointer does not clear the
// pixel aspect as the two setters above do.
ZeRational* CZeEncodecContext::getResolutionInfo(int i) { return ZeListEntry(m_resolutions, i); }

// The width is the denominator: an entry for 1920 x 1080 has num 1080 and den 1920, so this
// returns 1920 and the height getter 1080.
int CZeEncodecContext::getSupportResolutionWidth(int i) const {
  const ZeRational* entry = ZeListEntry(m_resolutions, i);
  return entry ? entry->den : 0;
}

int CZeEncodecContext::getSupportResolutionHeight(int i) const {
  const ZeRational* entry = ZeListEntry(m_resolutions, i);
  return entry ? entry->num : 0;
}

const ZeWChar* CZeEncodecContext::getSupportResolutionName(int i) const {
  return EntryName(m_resolutions, i);
}

// Null when no resolution is chosen, so test the result before reading num or den.
const ZeRational* CZeEncodecContext::chosenResolution() const {
  return ZeListChosen(m_resolutions);
}

// Frame rates (num/den seconds per frame).
void CZeEncodecContext::addSupportFramerate(const ZeRational* r) { AddEntry(m_framerates, r); }
void CZeEncodecContext::setDefaultFramerate(int i) { ZeListSetDefault(m_framerates, i); }
void CZeEncodecContext::setUsedFramerate(int i) { ZeListSetUsed(m_framerates, i); }
int CZeEncodecContext::getUsedFramerateIndex() const { return m_framerates.chosen; }
int CZeEncodecContext::getSupportFramerateCount() const { return ZeListCount(m_framerates); }
ZeRational* CZeEncodecContext::getFramerateInfo(int i) { return ZeListEntry(m_framerates, i); }

// As the pair is a duration, frames per second are den / num: num 1001 with den 30000 is about
// 29.97.
int CZeEncodecContext::getSupportFrameRateNum(int i) const {
  const ZeRational* entry = ZeListEntry(m_framerates, i);
  return entry ? entry->num : 0;
}

int CZeEncodecContext::getSupportFrameRateDen(int i) const {
  const ZeRational* entry = ZeListEntry(m_framerates, i);
  return entry ? entry->den : 0;
}

const ZeWChar* CZeEncodecContext::getSupportFrameRateName(int i) const {
  return EntryName(m_framerates, i);
}

// Bitrates.
void CZeEncodecContext::addSupportBitrate(const ZeElement* e) { AddEntry(m_bitrates, e); }
void CZeEncodecContext::setDefaultBitrate(int i) { ZeListSetDefault(m_bitrates, i); }
void CZeEncodecContext::setUsedBitrate(int i) { ZeListSetUsed(m_bitrates, i); }
int CZeEncodecContext::getUsedBitrateIndex() const { return m_bitrates.chosen; }
int CZeEncodecContext::getSupportBitrateCount() const { return ZeListCount(m_bitrates); }
ZeElement* CZeEncodecContext::getBitrateInfo(int i) { return ZeListEntry(m_bitrates, i); }
int CZeEncodecContext::getSupportBitrate(int i) const { return ElementValue(m_bitrates, i); }
const ZeWChar* CZeEncodecContext::getSupportBitrateName(int i) const { return EntryName(m_bitrates, i); }
int CZeEncodecContext::getUsedBitrate() const { return ChosenValue(m_bitrates); }

// Sample rates.
void CZeEncodecContext::addSupportSamplerate(const ZeElement* e) { AddEntry(m_samplerates, e); }
void CZeEncodecContext::setDefaultSamplerate(int i) { ZeListSetDefault(m_samplerates, i); }
void CZeEncodecContext::setUsedSamplerate(int i) { ZeListSetUsed(m_samplerates, i); }
int CZeEncodecContext::getUsedSamplerateIndex() const { return m_samplerates.chosen; }
int CZeEncodecContext::getSupportSamplerateCount() const { return ZeListCount(m_samplerates); }
ZeElement* CZeEncodecContext::getSamplerateInfo(int i) { return ZeListEntry(m_samplerates, i); }
int CZeEncodecContext::getSupportSamplerate(int i) const { return ElementValue(m_samplerates, i); }
const ZeWChar* CZeEncodecContext::getSupportSamplerateName(int i) const {
  return EntryName(m_samplerates, i);
}
int CZeEncodecContext::getUsedSamplerate() const { return ChosenValue(m_samplerates); }

// Channels.
void CZeEncodecContext::addSupportChannel(const ZeElement* e) { AddEntry(m_channels, e); }
void CZeEncodecContext::setDefaultChannel(int i) { ZeListSetDefault(m_channels, i); }
void CZeEncodecContext::setUsedChannel(int i) { ZeListSetUsed(m_channels, i); }
int CZeEncodecContext::getUsedChannelIndex() const { return m_channels.chosen; }
int CZeEncodecContext::getSupportChannelCount() const { return ZeListCount(m_channels); }
ZeElement* CZeEncodecContext::getChannelInfo(int i) { return ZeListEntry(m_channels, i); }
int CZeEncodecContext::getSupportChannel(int i) const { return ElementValue(m_channels, i); }
const ZeWChar* CZeEncodecContext::getSupportChannelName(int i) const { return EntryName(m_channels, i); }
int CZeEncodecContext::getUsedChannel() const { return ChosenValue(m_channels); }

// Sample formats: values rather than records, -1 where nothing is there.
void CZeEncodecContext::addSupportSampleFormat(ZeSampleFormat format) {
  // The list stores plain int32_t values, so the enum is converted first. A local is enough, as
  // the value is copied into the list.
  int32_t value = int32_t(format);
  AddEntry(m_sampleFormats, &value);
}
void CZeEncodecContext::setDefaultSampleFormat(int i) { ZeListSetDefault(m_sampleFormats, i); }
void CZeEncodecContext::setUsedSampleFormat(int i) { ZeListSetUsed(m_sampleFormats, i); }
int CZeEncodecContext::getSupportSampleFormatCount() const { return ZeListCount(m_sampleFormats); }

// A missing entry gives ZE_SAMPLE_FMT_NONE, not the 0 used by the bitrate, sample rate and channel
// getters.
ZeSampleFormat CZeEncodecContext::getSupportSampleFormat(int i) const {
  const int32_t* value = ZeListEntry(m_sampleFormats, i);
  return value ? ZeSampleFormat(*value) : ZE_SAMPLE_FMT_NONE;
}

// Goes through the indexed getter, so a list with nothing chosen also ends in ZE_SAMPLE_FMT_NONE.
ZeSampleFormat CZeEncodecContext::getUsedSampleFormat() const {
  return getSupportSampleFormat(m_sampleFormats.chosen);
}

// Encoder switches.
void CZeEncodecContext::setInterlaceEncoded(bool on) { m_interlaced = on; }
bool CZeEncodecContext::usedInterlacedEncoded() const { return m_interlaced; }
void CZeEncodecContext::setTwoPassEncoded(bool on) { m_twoPass = on; }
bool CZeEncodecContext::usedTwoPassEncoded() const { return m_twoPass; }
void CZeEncodecContext::setEncodedProfile(int profile) { m_profile = profile; }
int CZeEncodecContext::getUsedProfile() const { return m_profile; }
void CZeEncodecContext::setEncodedLevel(int level) { m_level = level; }
int CZeEncodecContext::getUsedLevel() const { return m_level; }
