// The encode-context blob: saving into the context's own buffer and loading
// with every check. Blobs of earlier installations must keep loading, so the
// field order and sizes below never change.
#include <duvizeziru/profiles/encode_context.h>

#include <new>

#include "profiles/blob_reader.h"
#include "profiles/blob_writer.h"
#include "profiles/owned_text.h"
#include "profiles/profile_list_ops.h"

namespace {

// Both markers are part of the stored format. The first has 25 characters and takes 50 bytes as
// UTF-16; with the version after it, the codec starts at byte 54.
const char kBeginMarker[] = "Encode context data begin";
const char kEndMarker[] = "Encode context data end";
constexpr int32_t kVersion = 2;
// Each sample format sits in a slot as wide as a ZeElement record; only the
// first 4 bytes per value carry it, the rest is zero.
constexpr size_t kSampleFormatSlotBytes = sizeof(ZeElement);

const char kSizeMessage[] = "Error load encoder context data size";

// Records: count, then (when positive) the records and the chosen index.
template <class T>
bool WriteList(CZeBlobWriter& writer, const ZeProfileList<T>& list) {
  int32_t count = int32_t(list.entries.size());
  if (!writer.writeInt32(count)) return false;
  if (count == 0) return true;
  // Room for the whole list is made first, so the records below do not each trigger a growth and a
  // copy of the buffer.
  if (!writer.reserve(list.entries.size() * sizeof(T))) return false;
  for (const T& entry : list.entries) {
    if (!writer.writeRecord(entry)) return false;
  }
  // An empty list ends after its count, without a chosen index. ReadList() returns at the same
  // point, and the two must stay in step.
  return writer.writeInt32(list.chosen);
}

bool WriteSampleFormats(CZeBlobWriter& writer, const ZeProfileList<int32_t>& list) {
  int32_t count = int32_t(list.entries.size());
  if (!writer.writeInt32(count)) return false;
  if (count == 0) return true;
  size_t section = list.entries.size() * kSampleFormatSlotBytes;
  if (!writer.reserve(section)) return false;
  // The results are not checked here or in the loop below because the whole section is already
  // reserved.
  for (int32_t value : list.entries) writer.writeInt32(value);
  static const uint8_t kZeros[256] = {};
  // All values come first and the zeros follow in one run, not slot by slot. A padding of 600
  // bytes goes out as 256, 256 and 88.
  size_t padding = section - 4 * list.entries.size();
  while (padding > 0) {
    size_t chunk = padding < sizeof(kZeros) ? padding : sizeof(kZeros);
    writer.writeBytes(kZeros, chunk);
    padding -= chunk;
  }
  return writer.writeInt32(list.chosen);
}

// Reads the entries into a fresh vector so that a list cut short stays
// empty. The count is checked against the bytes left before anything is
// allocated for it.
template <class T>
bool ReadList(CZeBlobReader& reader, ZeProfileList<T>& list) {
  ZeListClear(list);
  int32_t count = 0;
  if (!reader.readInt32(count)) return false;
  if (count <= 0) return true;
  if (!reader.hasItems(count, sizeof(T))) return false;
  std::vector<T> entries(static_cast<size_t>(count));
  for (T& entry : entries) {
    // Cannot fail, since hasItems() has covered all the records. The name units come straight from
    // the blob and need not contain a NUL, hence the termination that follows.
    reader.readRecord(entry);
    ZeTerminateEntry(entry);
  }
  int32_t chosen = 0;
  if (!reader.readInt32(chosen)) return false;
  list.entries.swap(entries);
  // The stored index may not fit the count, so it is normalized before it is kept.
  list.chosen = ZeNormalizeChosen(chosen, count);
  return true;
}

bool ReadSampleFormats(CZeBlobReader& reader, ZeProfileList<int32_t>& list) {
  ZeListClear(list);
  int32_t count = 0;
  if (!reader.readInt32(count)) return false;
  if (count <= 0) return true;
  if (!reader.hasItems(count, kSampleFormatSlotBytes)) return false;
  std::vector<int32_t> values(static_cast<size_t>(count));
  for (int32_t& value : values) reader.readInt32(value);
  // Passes over the zeros that WriteSampleFormats() put after the values; without it the chosen
  // index would be read from the padding.
  reader.skip(size_t(count) * (kSampleFormatSlotBytes - 4));
  int32_t chosen = 0;
  if (!reader.readInt32(chosen)) return false;
  list.entries.swap(values);
  list.chosen = ZeNormalizeChosen(chosen, count);
  return true;
}

}  // namespace

// The data handed out stays in the context's buffer: the caller must not free it, and the next
// save overwrites or replaces it. After a failed write the caller sees null and size 0.
bool CZeEncodecContext::saveData(void** data, int& size) {
  if (!data) {
    LogMessage(ZE_LOG_ERROR, "Error buffer for save encode context data.");
    return false;
  }
  *data = nullptr;
  size = 0;
  CZeBlobWriter writer(m_saveBuffer, m_saveCapacity);
  // The order of this chain is the layout of the blob, and readBlob() must follow it exactly. The
  // first failed write stops the rest.
  bool written = writer.writeMarker(kBeginMarker) && writer.writeInt32(kVersion) &&
                 writer.writeInt32(m_codec) && writer.writeText(m_longName) &&
                 WriteList(writer, m_resolutions) && WriteList(writer, m_framerates) &&
                 WriteList(writer, m_bitrates) && WriteList(writer, m_samplerates) &&
                 WriteList(writer, m_channels) && WriteSampleFormats(writer, m_sampleFormats) &&
                 writer.writeByte(m_interlaced ? 1 : 0) && writer.writeInt32(m_profile) &&
                 writer.writeInt32(m_level) && writer.writeByte(m_twoPass ? 1 : 0) &&
                 writer.writeMarker(kEndMarker);
  if (!written) {
    LogMessage(ZE_LOG_ERROR, "Out of memory saving encode context data.");
    return false;
  }
  *data = writer.data();
  size = writer.length();
  return true;
}

// Everything after the version: returns false when the data runs out.
bool CZeEncodecContext::readBlob(CZeBlobReader& reader) {
  // Members are changed as the fields arrive, so a false result leaves the context with what was
  // read up to then.
  int32_t codec = 0;
  if (!reader.readInt32(codec)) return false;
  m_codec = ZeCodecID(codec);
  // The pixel aspect is not stored in the blob, so one left from before would not belong to the
  // loaded resolution.
  setUsedPixelAspect(0, 0);
  // readText() sets the pointer to null without freeing it, so the old name has to go first or it
  // would leak.
  ZeFreeOwnedText(m_longName);
  if (!reader.readText(m_longName)) return false;
  if (!ReadList(reader, m_resolutions) || !ReadList(reader, m_framerates) ||
      !ReadList(reader, m_bitrates) || !ReadList(reader, m_samplerates) ||
      !ReadList(reader, m_channels) || !ReadSampleFormats(reader, m_sampleFormats)) {
    return false;
  }
  uint8_t interlaced = 0, twoPass = 0;
  int32_t profile = 0, level = 0;
  if (!reader.readByte(interlaced)) return false;
  m_interlaced = interlaced != 0;
  if (!reader.readInt32(profile)) return false;
  m_profile = profile;
  if (!reader.readInt32(level)) return false;
  m_level = level;
  if (!reader.readByte(twoPass)) return false;
  m_twoPass = twoPass != 0;
  bool endMatches = false;
  if (!reader.readMarker(kEndMarker, endMatches)) return false;
  // Unlike a wrong begin marker, a wrong end marker is only logged and the load still succeeds.
  if (!endMatches) LogMessage(ZE_LOG_ERROR, "Failed to read encoder context data end flag.");
  return true;
}

int CZeEncodecContext::loadData(const void* data, int size) {
  bool ranOut = false;
  return loadBlob(data, size, ranOut);
}

// Returns the bytes consumed, or 0 on failure. ranOut is true only when the data was too short; a
// wrong marker, an unknown version or lack of memory leaves it false.
int CZeEncodecContext::loadBlob(const void* data, int size, bool& ranOut) {
  ranOut = false;
  // A negative size must stop here, as the cast to size_t below would make it enormous.
  if (!data || size < 1) {
    LogMessage(ZE_LOG_ERROR, "Error load encoder context data parameter.");
    return 0;
  }
  CZeBlobReader reader(data, size_t(size));
  bool beginMatches = false;
  if (!reader.readMarker(kBeginMarker, beginMatches)) {
    ranOut = true;
    LogMessage(ZE_LOG_ERROR, "%s", kSizeMessage);
    return 0;
  }
  if (!beginMatches) {
    LogMessage(ZE_LOG_ERROR, "Can't read encoder context data begin flag.");
    return 0;
  }
  int32_t version = 0;
  if (!reader.readInt32(version)) {
    ranOut = true;
    LogMessage(ZE_LOG_ERROR, "%s", kSizeMessage);
    return 0;
  }
  // Checked before readBlob() touches a member, so a blob of another version leaves the context as
  // it was.
  if (version != kVersion) {
    LogMessage(ZE_LOG_ERROR, "Unknown version encoder context data.");
    return 0;
  }
  try {
    if (!readBlob(reader)) {
      ranOut = true;
      LogMessage(ZE_LOG_ERROR, "%s", kSizeMessage);
      return 0;
    }
  } catch (const std::bad_alloc&) {
    LogMessage(ZE_LOG_ERROR, "Out of memory loading encoder context data.");
    return 0;
  }
  // This can be less than size: bytes after the end marker are left to the caller, who can
  // continue from there.
  return int(reader.position());
}
