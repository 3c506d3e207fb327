/*
 * Checks that the streams suit a DPG file, passes their packets to the assembler and has it build
 * the file at the end. writeHeader writes nothing; it only sets the flag without which
 * writeTrailer refuses to run. writeTrailer collects the stream facts from the encoders and starts
 * the assembly once. The destructor discards the output file if that point was never reached.
 */
#include "muxer/dpg_muxer_imp.h"

#include <duvizeziru/profiles/muxer_id.h>

namespace {

// Room for ".dpgv" and ".dpga" after the output path.
constexpr size_t kTempSuffixUnits = 5;

const char kNoOutputFile[] = "Out DPG File not create.";

bool isMpeg1FrameRate(AVRational rate) {
  static const AVRational kRates[] = {{24000, 1001}, {24, 1}, {25, 1}, {30000, 1001},
                                      {30, 1},       {50, 1}, {60000, 1001}, {60, 1}};
  // av_cmp_q compares values, not terms, so 48/2 matches 24/1.
  for (AVRational listed : kRates)
    if (av_cmp_q(rate, listed) == 0) return true;
  return false;
}

}  // namespace

CZeDPGMuxerImp::CZeDPGMuxerImp(const ZeWChar* path, const CZeMuxerContext* context)
    : CZeMuxerImp(path, context, kTempSuffixUnits) {
  // A refused path leaves m_assembler null; the packet methods and filesReady test for that.
  if (pathAccepted()) m_assembler = std::make_unique<CZeDpgAssembler>(m_path);
}

CZeDPGMuxerImp::~CZeDPGMuxerImp() {
  m_assembler.reset();
  // The flag tells that assembly was begun, not that it succeeded: once writeTrailer has set it,
  // the output file is no longer discarded here.
  if (!m_trailerStarted) discardOutputFile();
}

bool CZeDPGMuxerImp::filesReady() const { return hasOutputFile() && m_assembler && m_assembler->isReady(); }

int CZeDPGMuxerImp::writeHeader() {
  if (m_streamCount < 1) {
    LogMessage(ZE_LOG_ERROR, "No stream exist.");
    return -1;
  }
  const AVCodecContext* video = lastEncoderOfType(AVMEDIA_TYPE_VIDEO);
  const AVCodecContext* audio = lastEncoderOfType(AVMEDIA_TYPE_AUDIO);
  // One missing stream is only logged as information; having neither audio nor video is an error.
  if (!audio) {
    if (!video) {
      LogMessage(ZE_LOG_ERROR, "No stream exist.");
      return -1;
    }
    LogMessage(ZE_LOG_INFO, "No audio stream in DPG File.");
  } else if (audio->codec_id != AV_CODEC_ID_MP2 && audio->codec_id != AV_CODEC_ID_VORBIS) {
    LogMessage(ZE_LOG_ERROR, "DPG Format can only support MP2 or VORBIS audio.");
    return -1;
  }
  if (!video) {
    LogMessage(ZE_LOG_INFO, "No video stream in DPG File.");
  } else if (video->codec_id != AV_CODEC_ID_MPEG1VIDEO) {
    LogMessage(ZE_LOG_ERROR, "DPG Format can only support MPEG1 video.");
    return -1;
  }
  if (!filesReady()) {
    LogMessage(ZE_LOG_ERROR, kNoOutputFile);
    return -1;
  }
  // Reached only after filesReady, so a set flag also guarantees that m_assembler is not null.
  // writeTrailer depends on this when it calls assemble without a test.
  m_headerAccepted = true;
  return 0;
}

int CZeDPGMuxerImp::writeTrailer() {
  // A second call fails silently, while a call without an accepted header logs an error.
  if (m_trailerStarted || !m_headerAccepted) {
    // A file whose streams were refused is not written at all.
    if (!m_headerAccepted) LogMessage(ZE_LOG_ERROR, kNoOutputFile);
    return -1;
  }
  m_trailerStarted = true;
  const AVCodecContext* video = lastEncoderOfType(AVMEDIA_TYPE_VIDEO);
  const AVCodecContext* audio = lastEncoderOfType(AVMEDIA_TYPE_AUDIO);
  ZeDpgStreamFacts facts;
  if (audio) {
    if (audio->codec_id != AV_CODEC_ID_MP2 && audio->codec_id != AV_CODEC_ID_VORBIS) {
      LogMessage(ZE_LOG_ERROR, "DPG Format Only support mp2 or vorbis audio encoder.");
      return -1;
    }
    facts.hasAudio = true;
    // A negative rate would turn into a huge unsigned number, so it is stored as 0.
    facts.sampleRate = audio->sample_rate > 0 ? static_cast<uint32_t>(audio->sample_rate) : 0;
    facts.audioCodec = audio->codec_id == AV_CODEC_ID_MP2 ? ZE_DPG_AUDIO_MP2 : ZE_DPG_AUDIO_VORBIS;
  }
  if (video) {
    facts.hasVideo = true;
    facts.timeBaseNum = video->time_base.num;
    facts.timeBaseDen = video->time_base.den;
  }
  if (!hasOutputFile()) {
    LogMessage(ZE_LOG_ERROR, kNoOutputFile);
    return -1;
  }
  return m_assembler->assemble(*m_outputFile, facts);
}

int CZeDPGMuxerImp::writeVideoPacket(AVPacket* packet) {
  if (!m_assembler || !packet) return -1;
  return m_assembler->writeVideoPacket(packet->data, packet->size);
}

int CZeDPGMuxerImp::writeAudioPacket(AVPacket* packet) {
  if (!m_assembler || !packet) return -1;
  return m_assembler->writeAudioPacket(packet->data, packet->size);
}

void CZeDPGMuxerImp::prepareEncoder(AVCodecContext* encoder, AVDictionary** options) {
  (void)options;
  if (encoder->codec_id != AV_CODEC_ID_MPEG1VIDEO) return;
  encoder->rc_min_rate = 0;  // see the declaration: keeps FFmpeg's VBV-delay assertion out of reach
  // Without a usable frame rate the inverse of the time base stands in: 1/15 becomes 15/1.
  AVRational rate = encoder->framerate.num > 0 && encoder->framerate.den > 0
                        ? encoder->framerate
                        : av_inv_q(encoder->time_base);
  // Compliance is only ever lowered. At 15 frames per second a normal encoder drops to unofficial,
  // while one already at unofficial or experimental keeps its setting.
  if (!isMpeg1FrameRate(rate) && encoder->strict_std_compliance > FF_COMPLIANCE_UNOFFICIAL)
    encoder->strict_std_compliance = FF_COMPLIANCE_UNOFFICIAL;
}
