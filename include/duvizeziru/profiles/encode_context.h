// CZeEncodecContext: the settings of one encoder inside an output profile.
#pragma once

#include <duvizeziru/core/object.h>
#include <duvizeziru/core/sample_format.h>
#include <duvizeziru/profiles/codec_id.h>
#include <duvizeziru/profiles/profile_list.h>
#include <duvizeziru/profiles/profile_records.h>

class CZeMuxerContext;

// Holds which codec an encoder is, the resolutions, frame rates, bitrates,
// sample rates, channel counts and sample formats offered for it, the index
// chosen in each list and four encoder switches. The host fills the lists;
// the library only stores, chooses and serves.
//
// No lock: one thread uses a context at a time. Indexes out of range are
// never an error: getters give 0, null or -1 and setters keep the choice.
// Nothing throws; when memory runs out an addition or text is dropped.
class ZE_EXPORT CZeEncodecContext : public CZeObject {
public:
  // Empty lists with nothing chosen, no long name, switches off, profile and
  // level -99 (the encoder's "unknown"). owner is not owned; it is read only
  // for the frame timing of DVD-scale containers and may be null.
  CZeEncodecContext(ZeCodecID codec, CZeMuxerContext* owner);
  // Deep copy of everything but the save buffer; the copy has the same owner.
  CZeEncodecContext(const CZeEncodecContext& other);
  // Copies everything but the owner (the target keeps its own) and the save
  // buffer. Self-assignment changes nothing.
  virtual CZeEncodecContext& operator=(const CZeEncodecContext& other);
  ~CZeEncodecContext() override;

  ZeCodecID getCodecID() const;
  // Stored long name or null; owned by the context until it next changes.
  const ZeWChar* getCodecLongName() const;
  // Stores a copy; null clears.
  void setCodecLongName(const ZeWChar* name);
  // Constant text from the codec table; never null.
  const ZeWChar* getCodecName() const;
  // Four characters packed most significant first, or a plain number.
  unsigned getCodecTag() const;
  // libavcodec 53 codec identifier the muxer opens its encoder with.
  int getCodecInterlID() const;
  // Text describing the choice, in one buffer per calling thread: valid
  // until that thread's next call on any context.
  const ZeWChar* getCodecDesci() const;

  // Resolutions: num is the height, den the width. An entry named "auto"
  // (any ASCII case) takes its size from setUsedResolution(width, height).
  void addSupportResolution(const ZeRational* resolution);
  void setDefaultResolution(int index);
  void setUsedResolution(int index);
  int getUsedResolutionIndex() const;
  int getSupportResolutionCount() const;
  // Pointer into the list, valid until the list next changes; null if out of range.
  ZeRational* getResolutionInfo(int index);
  int getSupportResolutionWidth(int index) const;
  int getSupportResolutionHeight(int index) const;
  const ZeWChar* getSupportResolutionName(int index) const;
  // Chosen size; logs "Must set auto video size!!!!!!" when the chosen entry
  // is "auto" and the value is below 1. 0 when nothing is chosen.
  int getUsedWidth() const;
  int getUsedHeight() const;
  bool UsedAutoResolution() const;
  // Only when the chosen entry is "auto": writes the size into that entry.
  void setUsedResolution(int width, int height);
  // The pixel shape pictures of the chosen size are written with, num:den
  // (wide pixels above 1); 0:0 means square. Not stored in blobs: hosts set
  // it when they settle an automatic size on the source's, after the size
  // (choosing or writing a size clears it). Terms below 1 clear it.
  void setUsedPixelAspect(int num, int den);
  int getUsedPixelAspectNum() const;
  int getUsedPixelAspectDen() const;

  // Frame rates hold the frame duration num/den seconds.
  void addSupportFramerate(const ZeRational* framerate);
  void setDefaultFramerate(int index);
  void setUsedFramerate(int index);
  int getUsedFramerateIndex() const;
  int getSupportFramerateCount() const;
  ZeRational* getFramerateInfo(int index);
  int getSupportFrameRateNum(int index) const;
  int getSupportFrameRateDen(int index) const;
  const ZeWChar* getSupportFrameRateName(int index) const;
  // Frame timing: a DVD-scale owner's norm first, then the DV size table for
  // ZE_CODEC_DVVIDEO, then the chosen frame rate, else 1/1 and 0.0.
  int getUsedFramerateNum() const;
  int getUsedFramerateDen() const;
  double getUsedFramerate() const;

  // Bitrates in bits per second.
  void addSupportBitrate(const ZeElement* bitrate);
  void setDefaultBitrate(int index);
  void setUsedBitrate(int index);
  int getUsedBitrateIndex() const;
  int getSupportBitrateCount() const;
  ZeElement* getBitrateInfo(int index);
  int getSupportBitrate(int index) const;
  const ZeWChar* getSupportBitrateName(int index) const;
  int getUsedBitrate() const;
  int getMaxSupportBitrate() const;
  int getMinSupportBitrate() const;
  // First index with lower <= value < upper, or -1.
  int findBitrateBetweenRange(int upper, int lower) const;
  // Index of the value nearest target (earlier wins a tie); 0 for an empty list.
  int findMostClosedBitrateIndex(int target) const;
  // Classifies the chosen bitrate between the list's extremes.
  ZeCodecQuality getCodecQuality() const;
  // Chooses a bitrate for the level; out-of-range levels change nothing.
  void setCodecQuality(ZeCodecQuality quality);

  // Sample rates in hertz.
  void addSupportSamplerate(const ZeElement* samplerate);
  void setDefaultSamplerate(int index);
  void setUsedSamplerate(int index);
  int getUsedSamplerateIndex() const;
  int getSupportSamplerateCount() const;
  ZeElement* getSamplerateInfo(int index);
  int getSupportSamplerate(int index) const;
  const ZeWChar* getSupportSamplerateName(int index) const;
  int getUsedSamplerate() const;

  // Channel counts.
  void addSupportChannel(const ZeElement* channel);
  void setDefaultChannel(int index);
  void setUsedChannel(int index);
  int getUsedChannelIndex() const;
  int getSupportChannelCount() const;
  ZeElement* getChannelInfo(int index);
  int getSupportChannel(int index) const;
  const ZeWChar* getSupportChannelName(int index) const;
  int getUsedChannel() const;

  // Sample formats: -1 for an index out of range or nothing chosen.
  void addSupportSampleFormat(ZeSampleFormat format);
  void setDefaultSampleFormat(int index);
  void setUsedSampleFormat(int index);
  int getSupportSampleFormatCount() const;
  ZeSampleFormat getSupportSampleFormat(int index) const;
  ZeSampleFormat getUsedSampleFormat() const;

  // Encoder switches: plain store and read.
  void setInterlaceEncoded(bool interlaced);
  bool usedInterlacedEncoded() const;
  void setTwoPassEncoded(bool twoPass);
  bool usedTwoPassEncoded() const;
  void setEncodedProfile(int profile);
  int getUsedProfile() const;
  void setEncodedLevel(int level);
  int getUsedLevel() const;

  // Writes the blob into the context's own buffer: *data points at it and
  // size is its length until the next saveData or destruction. False when
  // data is null (logged) or memory runs out.
  bool saveData(void** data, int& size);
  // Reads a blob of at most size bytes (more data may follow it) into this
  // context. Returns the bytes consumed, or 0 with one logged line.
  int loadData(const void* data, int size);

private:
  friend class CZeMuxerContext;
  // A muxer context points the contexts it creates or copies at itself.
  void setOwner(CZeMuxerContext* owner) { m_owner = owner; }

  const ZeRational* chosenResolution() const;
  bool readFrameTiming(int& num, int& den, double& duration) const;
  bool readBlob(class CZeBlobReader& reader);
  // loadData that also tells whether the data ran out before the blob ended.
  int loadBlob(const void* data, int size, bool& ranOut);

  CZeMuxerContext* m_owner;
  ZeCodecID m_codec;
  ZeWChar* m_longName = nullptr;
  ZeProfileList<ZeRational> m_resolutions;
  ZeProfileList<ZeRational> m_framerates;
  ZeProfileList<ZeElement> m_bitrates;
  ZeProfileList<ZeElement> m_samplerates;
  ZeProfileList<ZeElement> m_channels;
  ZeProfileList<int32_t> m_sampleFormats;
  bool m_interlaced = false;
  int32_t m_profile = -99;
  int32_t m_level = -99;
  bool m_twoPass = false;
  int32_t m_pixelAspectNum = 0;
  int32_t m_pixelAspectDen = 0;
  uint8_t* m_saveBuffer = nullptr;
  int32_t m_saveCapacity = 0;
};
