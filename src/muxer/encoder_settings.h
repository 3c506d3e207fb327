// The encoder settings a stream is created with: the values read from one
// chosen encode context, and how they become an FFmpeg encoder context
// (fields where FFmpeg still has them, encoder and muxer options where the
// old fields moved there).
#pragma once

#include <duvizeziru/core/sample_format.h>
#include <duvizeziru/muxer/encoder_tuning.h>

#include "core/av_ptr.h"

enum ZeMuxStreamKind {
  ZE_MUX_STREAM_VIDEO = 0,
  ZE_MUX_STREAM_AUDIO = 1,
  ZE_MUX_STREAM_SUBTITLE = 2,
};

// The chosen values of one encode context, as the muxer reads them.
struct ZeEncoderSettings {
  int codecId = -1;      // our codec identifier: its range gives the kind
  int legacyCodecId = 0; // the encoder library's identifier, old numbering
  int bitrate = 0;
  int width = 0;
  int height = 0;
  int framerateNum = 1;  // frame duration numerator / denominator
  int framerateDen = 1;
  bool interlaced = false;
  int profile = -99;
  int level = -99;
  int sampleRate = 0;
  ZeSampleFormat sampleFormat = ZE_SAMPLE_FMT_NONE;
  int channels = 0;
  ZeEncoderTuning tuning;  // video only
};

ZeMuxStreamKind ZeMuxStreamKindOf(int codecId);

// The FFmpeg encoder a stream is made with: the codec's own, except 16-bit
// PCM given 32-bit samples, which is written as 24-bit PCM of the same
// byte order (the depth a deeper source keeps).
AVCodecID ZeEncoderCodecID(const ZeEncoderSettings& settings);

// What the container asks of every encoder and of MPEG program streams.
struct ZeContainerTraits {
  bool globalHeader = false;  // the format stores codec headers globally
  bool programStream = false; // the mpeg muxer family, which has mux rate and preload
};

// Fills an allocated, unopened encoder context and the options it is to be
// opened with. The container options (mux rate, preload, delay) go to
// containerOptions. Never fails; unknown options stay unused.
void ZeApplyEncoderSettings(const ZeEncoderSettings& settings, const ZeContainerTraits& container,
                            AVCodecContext* encoder, AVDictionary** encoderOptions,
                            AVDictionary** containerOptions);

// The channel layout of a channel count: the library's orders for 1 to 6
// channels, FFmpeg's default order for other counts.
void ZeChannelLayoutFor(int channels, AVChannelLayout* layout);

// Picks the encoder's input format for the profile's interleaved format:
// the format itself, else its planar twin, else the encoder's first one.
// *packed is the interleaved format the library hands over (the packed twin
// of the choice). Returns AV_SAMPLE_FMT_NONE when nothing fits.
AVSampleFormat ZeChooseEncoderSampleFormat(const AVCodec* codec, ZeSampleFormat wanted,
                                           ZeSampleFormat* packed);
