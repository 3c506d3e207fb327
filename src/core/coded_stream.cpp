/*
 * Gives FFmpeg's codec parameters and packets owners that free them. CZeCodecParameters makes deep
 * copies, while CZeCodedPacket takes over a packet's data by moving its reference. Both can hold
 * null after a failed allocation, and the accessors here then return an empty or zero value.
 */
#include <duvizeziru/core/coded_stream.h>

extern "C" {
#include <libavcodec/avcodec.h>
}

CZeCodecParameters::CZeCodecParameters() = default;

CZeCodecParameters::~CZeCodecParameters() { avcodec_parameters_free(&m_parameters); }

CZeCodecParameters::CZeCodecParameters(const CZeCodecParameters& other) { *this = other; }

CZeCodecParameters& CZeCodecParameters::operator=(const CZeCodecParameters& other) {
  // assign frees the held parameters before it copies, so self-assignment would read freed memory.
  if (this != &other) assign(other.m_parameters, other.m_timeBaseNum, other.m_timeBaseDen);
  return *this;
}

bool CZeCodecParameters::assign(const AVCodecParameters* parameters, int timeBaseNum, int timeBaseDen) {
  avcodec_parameters_free(&m_parameters);
  m_timeBaseNum = timeBaseNum;
  m_timeBaseDen = timeBaseDen;
  if (!parameters) return true;
  m_parameters = avcodec_parameters_alloc();
  if (m_parameters && avcodec_parameters_copy(m_parameters, parameters) >= 0) return true;
  // A failed copy leaves null, not half-filled parameters; the new time base stays set.
  avcodec_parameters_free(&m_parameters);
  return false;
}

const char* CZeCodecParameters::codecName() const {
  return m_parameters ? avcodec_get_name(m_parameters->codec_id) : "";
}

CZeCodedPacket::CZeCodedPacket() : m_packet(av_packet_alloc()) {}

CZeCodedPacket::~CZeCodedPacket() { av_packet_free(&m_packet); }

bool CZeCodedPacket::take(AVPacket* source, long long timestamp, long long decodeTimestamp) {
  if (!m_packet) return false;
  // The move overwrites the destination, so the old data is released first or it would leak;
  // source is left blank.
  av_packet_unref(m_packet);
  av_packet_move_ref(m_packet, source);
  m_timestamp = timestamp;
  m_decodeTimestamp = decodeTimestamp;
  return true;
}

bool CZeCodedPacket::isKey() const { return m_packet && (m_packet->flags & AV_PKT_FLAG_KEY); }

int CZeCodedPacket::size() const { return m_packet ? m_packet->size : 0; }
