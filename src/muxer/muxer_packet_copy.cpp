// Streams copied as they come: their parameters into the container, their
// packets onto the output's timeline.
#include "muxer/muxer_state.h"

#include <new>

#include <duvizeziru/core/coded_stream.h>
#include <duvizeziru/muxer/muxer.h>
#include <duvizeziru/profiles/muxer_context.h>

#include "core/av_time.h"
#include "muxer/output_format.h"

namespace {

const char* kindName(ZeMuxStreamKind kind) { return kind == ZE_MUX_STREAM_VIDEO ? "video" : "audio"; }

}  // namespace

std::string ZeStreamCopyRefusal(CZeMuxerContext* context, const CZeCodecParameters& parameters) {
  if (!context || parameters.empty()) return "there is no stream to copy";
  std::string codec = parameters.codecName();
  // The handheld format is assembled from MPEG-1 sections of its own.
  if (context->getMuxerID() == ZE_MUXER_DPG) return "a DPG file is always encoded anew";
  const AVOutputFormat* format = ZeChooseOutputFormat(context->getMuxerID(), context->getMuxerExtension());
  if (!format) return "FFmpeg here cannot write this container";
  int takes = avformat_query_codec(format, parameters.get()->codec_id, FF_COMPLIANCE_NORMAL);
  // FFmpeg cannot tell for containers without a codec list; a raw stream
  // format without one holds only its own codec.
  bool raw = (format->flags & AVFMT_NOTIMESTAMPS) != 0;
  if (takes == 0 || (takes < 0 && raw))
    return std::string("the ") + format->name + " container cannot hold " + codec;
  return "";
}

bool CZeMuxerState::addCopiedStream(ZeMuxStreamKind kind, const CZeCodecParameters& parameters) {
  if (!m_formatContext || parameters.empty()) {
    LogMessage(ZE_LOG_ERROR, "The %s stream cannot be copied into this container.", kindName(kind));
    return false;
  }
  std::unique_ptr<ZeMuxStream> owned(new (std::nothrow) ZeMuxStream);
  AVStream* created = owned ? avformat_new_stream(m_formatContext.get(), nullptr) : nullptr;
  if (!created || avcodec_parameters_copy(created->codecpar, parameters.get()) < 0) {
    LogMessage(ZE_LOG_ERROR, "Out of Memory.");
    return false;
  }
  // The source container's tag may mean nothing in this one: the container
  // chooses its own for the codec.
  created->codecpar->codec_tag = 0;
  created->time_base = AVRational{parameters.timeBaseNum(), parameters.timeBaseDen()};
  created->sample_aspect_ratio = created->codecpar->sample_aspect_ratio;
  created->id = created->index;
  owned->stream = created;
  owned->index = created->index;
  owned->timeBase = created->time_base;
  ZeMuxStreamSetup& setup = m_setups[kind];
  setup.stream = owned.get();
  setup.copied = true;
  m_ownedStreams.push_back(std::move(owned));
  return true;
}

int CZeMuxerState::writeCodedPacket(ZeMuxStreamKind kind, CZeCodedPacket& coded, int64_t shift) {
  ZeMuxStreamSetup& setup = m_setups[kind];
  AVPacket* packet = coded.get();
  if (!m_muxerOK || m_finished || !setup.copied || !packet) return 0;
  AVRational source = packet->time_base.den > 0 ? packet->time_base : setup.stream->timeBase;
  int64_t offset = ZeFromTimeUnits(shift, source, ZeRounding::Nearest);
  if (packet->pts != AV_NOPTS_VALUE) packet->pts -= offset;
  if (packet->dts != AV_NOPTS_VALUE) packet->dts -= offset;
  av_packet_rescale_ts(packet, source, setup.stream->timeBase);
  packet->time_base = setup.stream->timeBase;
  packet->stream_index = setup.stream->index;
  packet->pos = -1;
  if (writeStreamPacket(*setup.stream, packet) == 0) return 1;
  LogMessage(ZE_LOG_ERROR, "failed to write copied %s packet.", kindName(kind));
  return 0;
}
