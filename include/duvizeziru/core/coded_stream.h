// Encoded streams passed through without decoding: a stream's codec
// parameters and its packets, each an owned copy that the decoder fills and
// the muxer writes.
#pragma once

#include <stdint.h>

#include <duvizeziru/core/export.h>
#include <duvizeziru/core/types.h>

struct AVCodecParameters;
struct AVPacket;

// A stream's codec parameters as its container stores them (codec, sizes,
// sample layout, extradata such as H.264's avcC) and the time base its
// packets count in. Copies are deep. Not thread-safe.
class ZE_EXPORT CZeCodecParameters {
public:
  CZeCodecParameters();
  ~CZeCodecParameters();
  CZeCodecParameters(const CZeCodecParameters& other);
  CZeCodecParameters& operator=(const CZeCodecParameters& other);

  // Copies parameters (null empties this object); false, left empty, when
  // memory runs out.
  bool assign(const AVCodecParameters* parameters, int timeBaseNum, int timeBaseDen);
  bool empty() const { return m_parameters == nullptr; }
  // Null when empty; stays this object's.
  const AVCodecParameters* get() const { return m_parameters; }
  int timeBaseNum() const { return m_timeBaseNum; }
  int timeBaseDen() const { return m_timeBaseDen; }
  // FFmpeg's short name of the codec ("h264", "aac"); "" when empty.
  const char* codecName() const;

private:
  AVCodecParameters* m_parameters = nullptr;
  int m_timeBaseNum = 0, m_timeBaseDen = 1;
};

// One encoded packet as it was read, owned. Its own times are in its
// stream's time base; timestamp() and decodeTimestamp() give them in 100 ns
// on the reading decoder's timeline (the one its frames use). Not copyable.
class ZE_EXPORT CZeCodedPacket {
public:
  CZeCodedPacket();
  ~CZeCodedPacket();
  CZeCodedPacket(const CZeCodedPacket&) = delete;
  CZeCodedPacket& operator=(const CZeCodedPacket&) = delete;

  // The packet; null only when memory ran out making it.
  AVPacket* get() { return m_packet; }
  const AVPacket* get() const { return m_packet; }
  // Takes over source's data and times (source is left blank) and records
  // the timeline times; false when this object has no packet.
  bool take(AVPacket* source, long long timestamp, long long decodeTimestamp);
  bool isKey() const;
  int size() const;
  long long timestamp() const { return m_timestamp; }              // ZE_NOPTS_VALUE when unknown
  long long decodeTimestamp() const { return m_decodeTimestamp; }  // likewise

private:
  AVPacket* m_packet;
  long long m_timestamp = ZE_NOPTS_VALUE, m_decodeTimestamp = ZE_NOPTS_VALUE;
};
