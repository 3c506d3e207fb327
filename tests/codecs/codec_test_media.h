// Real streams for the built-in decoder tests: packets read with libavformat,
// codec contexts made from the streams' parameters, and FFmpeg's own
// decoders as the reference. Header-only: shared by the suite's files.
#pragma once

#include <math.h>
#include <stdint.h>
#include <string.h>

#include <memory>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

#include "core/av_ptr.h"
#include "support/test_paths.h"

// One demuxed packet, kept as bytes.
struct ZeTestPacketData {
  std::vector<uint8_t> bytes;
  int64_t pts = AV_NOPTS_VALUE;
  int64_t dts = AV_NOPTS_VALUE;
};

// The first stream of one kind in a fixture.
struct ZeTestStream {
  std::shared_ptr<AVCodecParameters> parameters;
  AVRational timeBase{1, 1};
  std::vector<ZeTestPacketData> packets;
};

// The same from a file anywhere (one made at test time).
inline ZeTestStream ZeReadTestStreamAt(const std::string& path, AVMediaType type);

inline ZeTestStream ZeReadTestStream(const std::string& fixture, AVMediaType type) {
  return ZeReadTestStreamAt(ZeTestDataPath(fixture), type);
}

inline ZeTestStream ZeReadTestStreamAt(const std::string& path, AVMediaType type) {
  ZeTestStream stream;
  AVFormatContext* raw = nullptr;
  if (avformat_open_input(&raw, path.c_str(), nullptr, nullptr) < 0) {
    return stream;
  }
  ZeInputContextPtr input(raw);
  if (avformat_find_stream_info(input.get(), nullptr) < 0) return stream;
  int index = av_find_best_stream(input.get(), type, -1, -1, nullptr, 0);
  if (index < 0) return stream;
  AVStream* st = input->streams[index];
  stream.parameters.reset(avcodec_parameters_alloc(),
                          [](AVCodecParameters* p) { avcodec_parameters_free(&p); });
  avcodec_parameters_copy(stream.parameters.get(), st->codecpar);
  stream.timeBase = st->time_base;
  ZePacketPtr packet(av_packet_alloc());
  while (av_read_frame(input.get(), packet.get()) >= 0) {
    if (packet->stream_index == index) {
      ZeTestPacketData data;
      data.bytes.assign(packet->data, packet->data + packet->size);
      data.pts = packet->pts;
      data.dts = packet->dts;
      stream.packets.push_back(std::move(data));
    }
    av_packet_unref(packet.get());
  }
  return stream;
}

// All the stream's bytes in one run, as a raw elementary stream holds them.
inline std::vector<uint8_t> ZeJoinPackets(const ZeTestStream& stream) {
  std::vector<uint8_t> all;
  for (const ZeTestPacketData& p : stream.packets) all.insert(all.end(), p.bytes.begin(), p.bytes.end());
  return all;
}

// An unopened codec context of the stream's codec, as the decoder makes one.
inline ZeCodecContextPtr ZeMakeTestContext(const ZeTestStream& stream) {
  ZeCodecContextPtr context(avcodec_alloc_context3(nullptr));
  avcodec_parameters_to_context(context.get(), stream.parameters.get());
  context->pkt_timebase = stream.timeBase;
  return context;
}

inline ZeCodecContextPtr ZeMakeTestContext(AVCodecID id) {
  ZeCodecContextPtr context(avcodec_alloc_context3(nullptr));
  context->codec_id = id;
  return context;
}

// A padded packet holding a copy of bytes.
inline ZePacketPtr ZeMakeTestPacket(const uint8_t* bytes, size_t size,
                                     int64_t pts = AV_NOPTS_VALUE, int64_t dts = AV_NOPTS_VALUE) {
  ZePacketPtr packet(av_packet_alloc());
  if (size > 0) {
    av_new_packet(packet.get(), static_cast<int>(size));
    memcpy(packet->data, bytes, size);
  }
  packet->pts = pts;
  packet->dts = dts;
  return packet;
}

inline ZePacketPtr ZeMakeTestPacket(const std::vector<uint8_t>& bytes,
                                     int64_t pts = AV_NOPTS_VALUE, int64_t dts = AV_NOPTS_VALUE) {
  return ZeMakeTestPacket(bytes.data(), bytes.size(), pts, dts);
}

// FFmpeg's own decoder for the stream, single-threaded; options as
// "key=value" pairs for its private options.
inline ZeCodecContextPtr ZeOpenFFmpegDecoder(const ZeTestStream& stream,
                                         const std::vector<std::pair<std::string, std::string>>& options = {}) {
  const AVCodec* codec = avcodec_find_decoder(stream.parameters->codec_id);
  ZeCodecContextPtr context(avcodec_alloc_context3(codec));
  avcodec_parameters_to_context(context.get(), stream.parameters.get());
  context->thread_count = 1;
  context->pkt_timebase = stream.timeBase;
  for (const auto& option : options) {
    av_opt_set(context->priv_data, option.first.c_str(), option.second.c_str(), 0);
  }
  if (avcodec_open2(context.get(), codec, nullptr) < 0) context.reset();
  return context;
}

// Runs every packet of the stream, then the end, through an FFmpeg decoder
// and calls sink for each frame it gives.
template <class TSink>
void ZeRunFFmpegDecoder(AVCodecContext* context, const ZeTestStream& stream, TSink sink) {
  ZeFramePtr frame(av_frame_alloc());
  auto drain = [&]() {
    while (avcodec_receive_frame(context, frame.get()) == 0) {
      sink(frame.get());
      av_frame_unref(frame.get());
    }
  };
  for (const ZeTestPacketData& data : stream.packets) {
    ZePacketPtr packet = ZeMakeTestPacket(data.bytes, data.pts, data.dts);
    if (avcodec_send_packet(context, packet.get()) == AVERROR(EAGAIN)) {
      drain();
      avcodec_send_packet(context, packet.get());
    }
    drain();
  }
  avcodec_send_packet(context, nullptr);
  drain();
}

// Signal-to-noise ratio of test against reference, in dB (1000 when equal).
template <class T>
double ZeSignalToNoise(const std::vector<T>& reference, const std::vector<T>& test) {
  double signal = 0, noise = 0;
  size_t count = std::min(reference.size(), test.size());
  for (size_t i = 0; i < count; ++i) {
    double r = reference[i], d = r - double(test[i]);
    signal += r * r;
    noise += d * d;
  }
  if (noise == 0) return 1000;
  return 10 * log10(signal / noise);
}
