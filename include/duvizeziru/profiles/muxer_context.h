// CZeMuxerContext: one output profile.
#pragma once

#include <duvizeziru/core/object.h>
#include <duvizeziru/profiles/encode_context.h>
#include <duvizeziru/profiles/muxer_id.h>

#define ZE_MAX_CODECS_PER_KIND 8

// One stream kind of a profile: up to eight owned encode contexts filled from
// slot 0 without gaps, and the chosen one (-1 = none).
struct ZeCodecSlots {
  int32_t count = 0;
  int32_t chosen = -1;
  CZeEncodecContext* slots[ZE_MAX_CODECS_PER_KIND] = {};
};

// A container, the host's profile and format numbers, a display name and a
// description with their language identifiers, the encode contexts offered
// per stream kind with one of each chosen, and the DVD options (pixel aspect
// and TV norm). It owns every encode context in its slots.
//
// Encode contexts the muxer context creates (while loading) or copies (copy
// construction, clone, assignment into an empty slot) name it as their owner,
// so a DVD-scale profile keeps its norm-driven frame timing after a copy or a
// save and load. No lock: one thread uses a profile at a time. Nothing throws.
class ZE_EXPORT CZeMuxerContext : public CZeObject {
public:
  // No texts, language identifiers 0xFFFFFFFF, empty lists, aspect and norm
  // 1000 (not set).
  CZeMuxerContext(ZeMuxerID container, unsigned profileId, unsigned formatId);
  // Deep copy of everything but the save buffer.
  CZeMuxerContext(const CZeMuxerContext& other);
  // Copies everything but the save buffer. Contexts already in the target's
  // slots are assigned into (they keep their owner); surplus ones are deleted.
  virtual CZeMuxerContext& operator=(const CZeMuxerContext& other);
  ~CZeMuxerContext() override;

  // A new copy owned by the caller, or null when memory runs out.
  CZeMuxerContext* clone() const;

  unsigned getProfileID() const;
  unsigned getFormatID() const;
  ZeMuxerID getMuxerID() const;
  // Constant texts of the container table; null for an unknown container.
  const ZeWChar* getMuxerExtension() const;
  const ZeWChar* getMuxerName() const;

  // The profile's own texts: stored copies, null clears; getters return the
  // stored text (owned by the profile until it next changes) or null.
  void setLongName(const ZeWChar* name);
  void setDesci(const ZeWChar* description);
  const ZeWChar* getMuxerLongName() const;
  const ZeWChar* getMuxerDesc() const;
  // Stored for the host; the library does not interpret them.
  void setLongNameLangID(unsigned langId);
  unsigned getMuxerLongNameLangID() const;
  void setDesciLangID(unsigned langId);
  unsigned getMuxerDescLangID() const;

  // Adding takes ownership when the kind has fewer than eight contexts and
  // the pointer is not null; otherwise it logs and the context stays the
  // caller's. The choice and the context's owner are not touched.
  void addVideoEncodeContext(CZeEncodecContext* context);
  void addAudioEncodeContext(CZeEncodecContext* context);
  void addSubpEncodecContext(CZeEncodecContext* context);
  // In range chooses index; otherwise 0 when the kind has contexts, else -1.
  void setDefaultVideoEncodec(int index);
  void setDefaultAudioEncodec(int index);
  void setDefaultSubpEncodec(int index);
  // In range chooses index; otherwise logs and keeps the choice.
  void setUsedVideoCodec(int index);
  void setUsedAudioCodec(int index);
  void setUsedSubpCodec(int index);
  int getUsedVideoCodecIndex() const;
  int getUsedAudioCodecIndex() const;
  int getUsedSubpCodecIndex() const;
  int getSupportVideoCodecCount() const;
  int getSupportAudioCodecCount() const;
  int getSupportSubpCodecCount() const;
  // Owned by the profile; null when out of range or nothing chosen.
  CZeEncodecContext* getVideoCodec(int index) const;
  CZeEncodecContext* getAudioCodec(int index) const;
  CZeEncodecContext* getSubpCodec(int index) const;
  CZeEncodecContext* getUsedVideoCodec() const;
  CZeEncodecContext* getUsedAudioCodec() const;
  CZeEncodecContext* getUsedSubpCodec() const;

  virtual void setUsedPixAspect(ZePixAspect aspect);
  ZePixAspect getUsedPixAspect() const;
  virtual void setUsedNorm(ZeNorm norm);
  ZeNorm getUsedNorm() const;

  // Sum of the chosen bitrates of the chosen video, audio and subtitle
  // contexts, bits per second.
  virtual int64_t getOutFileBitrate();
  // Frame timing: fixed by the norm for DVD-scale containers, otherwise that
  // of the chosen video context (1/1 and 0.0 when none is chosen).
  double getFramerate() const;
  int getFramerateNum() const;
  int getFramerateDen() const;

  // Writes the blob, every encode context included, into the profile's own
  // buffer: valid until the next saveData or destruction. False when data is
  // null (logged) or memory runs out.
  bool saveData(void** data, int& size);
  // Reads a blob of at most size bytes into this profile, reusing the encode
  // contexts already in its slots. Returns the bytes consumed, or 0 with a
  // logged line.
  int loadData(const void* data, int size);

private:
  void releaseAll();
  void copyTexts(const CZeMuxerContext& other);
  void copyKind(ZeCodecSlots& target, const ZeCodecSlots& source);
  bool readBlob(class CZeBlobReader& reader);
  bool readKind(class CZeBlobReader& reader, ZeCodecSlots& kind);
  enum ZeEmbeddedResult { ZE_EMBEDDED_LOADED, ZE_EMBEDDED_DROPPED, ZE_EMBEDDED_CUT };
  ZeEmbeddedResult loadEmbedded(class CZeBlobReader& reader, CZeEncodecContext& context);
  bool writeKind(class CZeBlobWriter& writer, const ZeCodecSlots& kind);

  unsigned m_profileId;
  unsigned m_formatId;
  ZeMuxerID m_container;
  ZeWChar* m_longName = nullptr;
  unsigned m_longNameLangId = 0xFFFFFFFFu;
  ZeWChar* m_description = nullptr;
  unsigned m_descriptionLangId = 0xFFFFFFFFu;
  ZeCodecSlots m_video;
  ZeCodecSlots m_audio;
  ZeCodecSlots m_subtitle;
  ZePixAspect m_pixAspect = ZE_PIX_ASPECT_DEFAULT;
  ZeNorm m_norm = ZE_NORM_DEFAULT;
  uint8_t* m_saveBuffer = nullptr;
  int32_t m_saveCapacity = 0;
};
