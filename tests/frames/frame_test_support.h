// Test helpers for the frame suites: FFmpeg frames owned by a smart pointer,
// made by hand or decoded from a fixture with FFmpeg itself.
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/frame.h>
}

#include <memory>
#include <string>

#include "core/av_ptr.h"


// A frame of that size and FFmpeg format with buffers; every byte is value.
inline ZeFramePtr ZeMakeAVFrame(int width, int height, AVPixelFormat format, int value) {
  ZeFramePtr frame(av_frame_alloc());
  frame->width = width;
  frame->height = height;
  frame->format = format;
  if (av_frame_get_buffer(frame.get(), 0) < 0) return nullptr;
  for (int p = 0; p < 4 && frame->buf[p]; ++p) memset(frame->buf[p]->data, value, frame->buf[p]->size);
  return frame;
}

// The first video frame of a fixture, decoded by FFmpeg.
inline ZeFramePtr ZeDecodeFirstVideoFrame(const std::string& path) {
  AVFormatContext* input = nullptr;
  if (avformat_open_input(&input, path.c_str(), nullptr, nullptr) < 0) return nullptr;
  ZeFramePtr result;
  const AVCodec* codec = nullptr;
  int stream = av_find_best_stream(input, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
  AVCodecContext* context = stream >= 0 ? avcodec_alloc_context3(codec) : nullptr;
  AVPacket* packet = av_packet_alloc();
  ZeFramePtr frame(av_frame_alloc());
  if (context && avcodec_parameters_to_context(context, input->streams[stream]->codecpar) >= 0 &&
      avcodec_open2(context, codec, nullptr) >= 0) {
    while (!result && av_read_frame(input, packet) >= 0) {
      if (packet->stream_index == stream && avcodec_send_packet(context, packet) >= 0 &&
          avcodec_receive_frame(context, frame.get()) >= 0) {
        result = std::move(frame);
      }
      av_packet_unref(packet);
    }
  }
  av_packet_free(&packet);
  avcodec_free_context(&context);
  avformat_close_input(&input);
  return result;
}
