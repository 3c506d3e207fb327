// The muxer-context blob: the profile's fields with one embedded
// encode-context blob per encode context. Blobs of earlier installations must
// keep loading, so the field order and sizes below never change.
#include <duvizeziru/profiles/muxer_context.h>

#include <new>

#include "profiles/blob_reader.h"
#include "profiles/blob_writer.h"
#include "profiles/codec_slots.h"
#include "profiles/owned_text.h"
#include "profiles/profile_list_ops.h"

namespace {

const char kBeginMarker[] = "Muxer context data begin";
const char kEndMarker[] = "Muxer context data end";
// Before each embedded context: saved, or saving it failed (nothing follows).
const char kContextSaved[] = "00000000";
const char kContextMissing[] = "11111111";
constexpr int32_t kVersion = 2;

const char kOutOfData[] = "Load muxer context data out of data buffer.";

void EmptyKind(ZeCodecSlots& kind) {
  ZeDeleteSlotsFrom(kind, 0);
  kind.count = 0;
  kind.chosen = -1;
}

}  // namespace

// Loads one embedded blob into context and moves past it. A blob that does
// not load leaves the reader right after its marker and is dropped, unless
// it ran into the end of the data: then this blob is cut short too, and
// reading on from inside the embedded blob would only produce garbage.
CZeMuxerContext::ZeEmbeddedResult CZeMuxerContext::loadEmbedded(CZeBlobReader& reader,
                                                               CZeEncodecContext& context) {
  bool ranOut = false;
  int used = context.loadBlob(reader.current(), int(reader.remaining()), ranOut);
  if (used > 0 && reader.skip(size_t(used))) return ZE_EMBEDDED_LOADED;
  return ranOut ? ZE_EMBEDDED_CUT : ZE_EMBEDDED_DROPPED;
}

bool CZeMuxerContext::writeKind(CZeBlobWriter& writer, const ZeCodecSlots& kind) {
  if (!writer.writeInt32(kind.count)) return false;
  for (int i = 0; i < kind.count; ++i) {
    void* blob = nullptr;
    int length = 0;
    if (kind.slots[i]->saveData(&blob, length)) {
      if (!writer.writeMarker(kContextSaved) || !writer.writeBytes(blob, size_t(length))) return false;
    } else if (!writer.writeMarker(kContextMissing)) {
      return false;
    }
  }
  return kind.count == 0 || writer.writeInt32(kind.chosen);
}

bool CZeMuxerContext::saveData(void** data, int& size) {
  if (!data) {
    LogMessage(ZE_LOG_ERROR, "Error save muxer context data parameter.");
    return false;
  }
  *data = nullptr;
  size = 0;
  CZeBlobWriter writer(m_saveBuffer, m_saveCapacity);
  bool written = writer.writeMarker(kBeginMarker) && writer.writeInt32(kVersion) &&
                 writer.writeInt32(int32_t(m_profileId)) && writer.writeInt32(int32_t(m_formatId)) &&
                 writer.writeInt32(m_container) && writer.writeText(m_longName) &&
                 writer.writeText(m_description) && writeKind(writer, m_video) &&
                 writeKind(writer, m_audio) && writeKind(writer, m_subtitle) &&
                 writer.writeInt32(m_pixAspect) && writer.writeInt32(m_norm) &&
                 writer.writeMarker(kEndMarker);
  if (!written) {
    LogMessage(ZE_LOG_ERROR, "Out of memory saving muxer context data.");
    return false;
  }
  *data = writer.data();
  size = writer.length();
  return true;
}

// Embedded blobs go into the contexts already in the slots, which keep their
// owner; new slots get contexts owned by and pointing at this profile. A
// context that fails to load is not counted. At most eight are kept; the
// surplus of a blob that holds more is read past and dropped.
bool CZeMuxerContext::readKind(CZeBlobReader& reader, ZeCodecSlots& kind) {
  int32_t count = 0;
  if (!reader.readInt32(count)) return false;
  if (count < 1) {
    EmptyKind(kind);
    return true;
  }
  // No up-front check of the count against the data: an entry cut short
  // reports itself through its own loader. Every entry consumes at least its
  // marker or ends the read, so a huge count cannot run long.
  int loaded = 0;
  for (int32_t entry = 0; entry < count; ++entry) {
    bool saved = false;
    if (!reader.readMarker(kContextSaved, saved)) return false;
    if (!saved) continue;
    if (loaded >= ZE_MAX_CODECS_PER_KIND) {
      CZeEncodecContext surplus(ZE_CODEC_MPEG2VIDEO, this);
      if (loadEmbedded(reader, surplus) == ZE_EMBEDDED_CUT) return false;
      continue;
    }
    if (!kind.slots[loaded]) {
      kind.slots[loaded] = new (std::nothrow) CZeEncodecContext(ZE_CODEC_MPEG2VIDEO, this);
      if (!kind.slots[loaded]) return false;
    }
    ZeEmbeddedResult result = loadEmbedded(reader, *kind.slots[loaded]);
    if (result == ZE_EMBEDDED_CUT) return false;
    if (result == ZE_EMBEDDED_LOADED) ++loaded;
  }
  int32_t chosen = 0;
  if (!reader.readInt32(chosen)) return false;
  ZeDeleteSlotsFrom(kind, loaded);
  kind.count = loaded;
  kind.chosen = ZeNormalizeChosen(chosen, loaded);
  return true;
}

// Everything after the version: false when the data runs out, with the
// text or kind being read left empty.
bool CZeMuxerContext::readBlob(CZeBlobReader& reader) {
  int32_t profileId = 0, formatId = 0, container = 0;
  if (!reader.readInt32(profileId)) return false;
  m_profileId = unsigned(profileId);
  if (!reader.readInt32(formatId)) return false;
  m_formatId = unsigned(formatId);
  if (!reader.readInt32(container)) return false;
  m_container = ZeMuxerID(container);
  ZeFreeOwnedText(m_longName);
  if (!reader.readText(m_longName)) return false;
  ZeFreeOwnedText(m_description);
  if (!reader.readText(m_description)) return false;
  for (ZeCodecSlots* kind : {&m_video, &m_audio, &m_subtitle}) {
    if (!readKind(reader, *kind)) {
      EmptyKind(*kind);
      return false;
    }
  }
  int32_t aspect = 0, norm = 0;
  if (!reader.readInt32(aspect)) return false;
  m_pixAspect = ZePixAspect(aspect);
  if (!reader.readInt32(norm)) return false;
  m_norm = ZeNorm(norm);
  bool endMatches = false;
  if (!reader.readMarker(kEndMarker, endMatches)) return false;
  if (!endMatches) LogMessage(ZE_LOG_WARNING, "Failed to read muxer context end flag");
  return true;
}

int CZeMuxerContext::loadData(const void* data, int size) {
  if (!data) {
    LogMessage(ZE_LOG_ERROR, "Error muxer context load data.");
    return 0;
  }
  CZeBlobReader reader(data, size > 0 ? size_t(size) : 0);
  bool beginMatches = false;
  if (!reader.readMarker(kBeginMarker, beginMatches)) {
    LogMessage(ZE_LOG_ERROR, "%s", kOutOfData);
    return 0;
  }
  if (!beginMatches) {
    LogMessage(ZE_LOG_ERROR, "IS NOT muxer context Data.");
    return 0;
  }
  int32_t version = 0;
  if (!reader.readInt32(version)) {
    LogMessage(ZE_LOG_ERROR, "%s", kOutOfData);
    return 0;
  }
  if (version != kVersion) {
    LogMessage(ZE_LOG_ERROR, "Unknown version muxer context data.");
    return 0;
  }
  try {
    if (!readBlob(reader)) {
      LogMessage(ZE_LOG_ERROR, "%s", kOutOfData);
      return 0;
    }
  } catch (const std::bad_alloc&) {
    LogMessage(ZE_LOG_ERROR, "Out of memory loading muxer context data.");
    return 0;
  }
  return int(reader.position());
}
