// Profiles, frames and read-backs shared by the muxer's tests.
#pragma once

#include <math.h>
#include <stdint.h>
#include <string.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <duvizeziru/core/lifecycle.h>
#include <duvizeziru/core/text.h>
#include <duvizeziru/frames/audio_frame.h>
#include <duvizeziru/frames/video_frame.h>
#include <duvizeziru/muxer/muxer.h>
#include <duvizeziru/profiles/muxer_context.h>

#include "muxer/muxer_inspector.h"
#include "support/test_paths.h"

// The defaults describe a small 25 frames per second clip; tests override just the fields they
// care about.
struct ZeTestVideo {
  ZeCodecID codec = ZE_CODEC_MPEG2VIDEO;
  int width = 176;
  int height = 144;
  int num = 1;  // frame duration num/den
  int den = 25;
  int bitrate = 800000;
  bool interlaced = false;
  int profile = -99;
};

struct ZeTestAudio {
  ZeCodecID codec = ZE_CODEC_MP2;
  int rate = 48000;
  int channels = 2;
  ZeSampleFormat format = ZE_SAMPLE_FMT_S16;
  int bitrate = 128000;
  int profile = -99;
};

// The destination must have room for the 32 characters passed as the limit.
inline void ZeFillName(ZeWChar* name, const char* text) {
  std::u16string wide = ZeUtf8ToUtf16(text);
  ZeWStrCopy(name, 32, wide.c_str());
}

// Each option list receives a single entry, and index 0 is then chosen as its default, so the
// encoder settings are exactly those of the spec. An entry has to be added before its index can be
// selected.
inline CZeEncodecContext* ZeMakeVideoCodec(const ZeTestVideo& v, CZeMuxerContext* owner) {
  auto* codec = new CZeEncodecContext(v.codec, owner);
  // A size travels in a ZeRational with the height first: 176x144 is stored as {144, 176}.
  // Swapping the two would turn the picture on its side.
  ZeRational size = {v.height, v.width, {}};
  ZeFillName(size.name, "size");
  codec->addSupportResolution(&size);
  codec->setDefaultResolution(0);
  // This is the duration of one frame, not the rate: {1, 25} means 40 ms a picture.
  ZeRational rate = {v.num, v.den, {}};
  ZeFillName(rate.name, "rate");
  codec->addSupportFramerate(&rate);
  codec->setDefaultFramerate(0);
  ZeElement bitrate = {v.bitrate, {}};
  ZeFillName(bitrate.name, "bitrate");
  codec->addSupportBitrate(&bitrate);
  codec->setDefaultBitrate(0);
  codec->setInterlaceEncoded(v.interlaced);
  codec->setEncodedProfile(v.profile);
  return codec;
}

inline CZeEncodecContext* ZeMakeAudioCodec(const ZeTestAudio& a, CZeMuxerContext* owner) {
  auto* codec = new CZeEncodecContext(a.codec, owner);
  ZeElement rate = {a.rate, {}};
  ZeFillName(rate.name, "rate");
  codec->addSupportSamplerate(&rate);
  codec->setDefaultSamplerate(0);
  ZeElement channels = {a.channels, {}};
  ZeFillName(channels.name, "channels");
  codec->addSupportChannel(&channels);
  codec->setDefaultChannel(0);
  ZeElement bitrate = {a.bitrate, {}};
  ZeFillName(bitrate.name, "bitrate");
  codec->addSupportBitrate(&bitrate);
  codec->setDefaultBitrate(0);
  // With ZE_SAMPLE_FMT_NONE the context offers no sample format and selects none.
  if (a.format != ZE_SAMPLE_FMT_NONE) {
    codec->addSupportSampleFormat(a.format);
    codec->setDefaultSampleFormat(0);
  }
  codec->setEncodedProfile(a.profile);
  return codec;
}

// A profile with the given container and, for each non-null spec, one chosen
// encode context of that kind.
inline std::unique_ptr<CZeMuxerContext> ZeMakeProfile(ZeMuxerID muxer, const ZeTestVideo* video,
                                                      const ZeTestAudio* audio,
                                                      ZeCodecID subtitle = ZE_CODEC_NONE) {
  // The profile has to exist before the contexts, since each one is constructed with a pointer to
  // it as owner. A null spec, or ZE_CODEC_NONE for the subtitle, leaves that kind of stream out.
  auto profile = std::make_unique<CZeMuxerContext>(muxer, 1, 1);
  if (video) {
    profile->addVideoEncodeContext(ZeMakeVideoCodec(*video, profile.get()));
    profile->setDefaultVideoEncodec(0);
  }
  if (audio) {
    profile->addAudioEncodeContext(ZeMakeAudioCodec(*audio, profile.get()));
    profile->setDefaultAudioEncodec(0);
  }
  if (subtitle != ZE_CODEC_NONE) {
    // A subtitle context needs nothing beyond its codec here, so no option lists are filled.
    profile->addSubpEncodecContext(new CZeEncodecContext(subtitle, profile.get()));
    profile->setDefaultSubpEncodec(0);
  }
  return profile;
}

inline std::u16string ZeWide(const std::string& text) { return ZeUtf8ToUtf16(text); }

// A YUV 4:2:0 picture with a bar that moves with the frame number.
inline void ZePaintPattern(CZeVideoFrame& frame, int number) {
  ZePicture* picture = frame.GetAVPicture();
  const int w = frame.GetFrameWidth();
  const int h = frame.GetFrameHeight();
  for (int y = 0; y < h; ++y) {
    uint8_t* row = picture->data[0] + y * picture->linesize[0];
    // The bar is a quarter of the width at luma 235, over a ramp from 16 to 79 that restarts each
    // 64 rows. Adding number * 4 moves it 4 pixels left per picture, wrapping at the edge: at
    // width 176 the bar covers columns 0 to 43 in picture 0, and 0 to 39 plus 172 to 175 in
    // picture 1. The pattern repeats after 44 pictures.
    for (int x = 0; x < w; ++x) row[x] = static_cast<uint8_t>(((x + number * 4) % w) < w / 4 ? 235 : 16 + (y & 63));
  }
  // Both chroma planes are flat, 138 and 148, at half the width and height. Rows are filled one by
  // one because linesize may be larger than the visible width.
  for (int p = 1; p < 3; ++p)
    for (int y = 0; y < h / 2; ++y)
      memset(picture->data[p] + y * picture->linesize[p], 128 + p * 10, w / 2);
}

// frames * samplesPerFrame samples of a 440 Hz tone, cut into frames.
inline void ZeFillTone(CZeAudioFrame& frame, int samples, int64_t firstSample) {
  // The frame must already be interleaved 16-bit, as the samples are written through an int16_t
  // pointer and counted as two bytes each.
  const int channels = frame.GetChannel();
  auto* out = reinterpret_cast<int16_t*>(frame.GetDataPointer());
  for (int s = 0; s < samples; ++s) {
    // Time comes from the absolute sample index, so the sine continues across blocks without a
    // jump in phase.
    double t = static_cast<double>(firstSample + s) / frame.GetSampleRate();
    int16_t v = static_cast<int16_t>(8000 * sin(2 * M_PI * 440 * t));
    for (int c = 0; c < channels; ++c) out[s * channels + c] = v;
  }
  // The size is in bytes: 1024 stereo samples give 4096.
  frame.SetDecodeDataSize(samples * channels * 2);
  // Multiplying before dividing keeps the fraction of a second that integer division would drop.
  frame.SetTimestamp(firstSample * ZE_TIME_UNITS_PER_SECOND / frame.GetSampleRate());
}

// Writes frames of video and seconds of tone through the muxer.
inline void ZeWriteClip(CZeMuxer& muxer, int videoFrames, int width, int height,
                        int audioRate, int audioChannels, double audioSeconds,
                        int samplesPerFrame = 1024) {
  // Stays null for a clip without video; the loop touches it just while i is below videoFrames.
  std::unique_ptr<CZeVideoFrame> picture;
  if (videoFrames > 0) picture = std::make_unique<CZeVideoFrame>(width, height, ZE_PIX_FMT_YUV420P);
  CZeAudioFrame tone(audioRate, ZE_SAMPLE_FMT_S16, audioChannels, nullptr);
  // Adding 0.5 rounds to the nearest sample, so a product falling just short of a whole number
  // does not lose one.
  const int64_t totalSamples = static_cast<int64_t>(audioSeconds * audioRate + 0.5);
  int64_t sample = 0;
  // Runs until both streams are used up. At 48 kHz a 40 ms picture lasts 1920 samples and two
  // blocks carry 2048, so audio keeps slightly ahead; when the pictures run out first, the
  // remaining audio follows two blocks a pass.
  for (int i = 0; i < videoFrames || sample < totalSamples; ++i) {
    if (i < videoFrames) {
      // The muxer converts frames in place: bring each back first.
      if (picture->GetFrameWidth() != width || picture->GetFrameHeight() != height ||
          picture->GetPixFormat() != ZE_PIX_FMT_YUV420P)
        picture->SetDisplayFormat(width, height, ZE_PIX_FMT_YUV420P);
      ZePaintPattern(*picture, i);
      muxer.writeVideoFrame(picture.get());
    }
    // Audio in step with the pictures (about two blocks a picture).
    for (int k = 0; k < 2 && sample < totalSamples; ++k) {
      // The last block may be short: one second at 48 kHz is 46 blocks of 1024 and one of 896.
      int n = static_cast<int>(std::min<int64_t>(samplesPerFrame, totalSamples - sample));
      // Restores the input format if writing the previous block changed it, since ZeFillTone()
      // takes rate and channels from the frame itself.
      if (tone.GetSampleRate() != audioRate || tone.GetChannel() != audioChannels ||
          tone.GetSampleFormat() != ZE_SAMPLE_FMT_S16)
        tone.SetDecodeFormat(audioRate, ZE_SAMPLE_FMT_S16, audioChannels);
      ZeFillTone(tone, n, sample);
      muxer.writeAudioFrame(&tone);
      sample += n;
    }
    if (audioSeconds <= 0 && i >= videoFrames) break;
  }
}

// ffprobe's value of one entry for one stream ("v:0", "a:0", "s:0").
inline std::string ZeProbe(const std::string& path, const std::string& stream,
                           const std::string& entry, const std::string& extra = "") {
  // The format options strip section wrappers and keys, leaving bare values one per line. Error
  // output is discarded, so a failed probe shows up as an empty string.
  std::string command = "ffprobe -v error " + extra + " -select_streams " + stream +
                        " -show_entries stream=" + entry +
                        " -of default=noprint_wrappers=1:nokey=1 '" + path + "' 2>/dev/null";
  std::string out = ZeRunCommand(command);
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  // ffprobe can print more than one value; the first line is the answer.
  size_t newline = out.find('\n');
  if (newline != std::string::npos) out.resize(newline);
  return out;
}

inline int ZeProbeStreamCount(const std::string& path) {
  std::string out = ZeRunCommand("ffprobe -v error -show_entries format=nb_streams -of "
                                 "default=noprint_wrappers=1:nokey=1 '" + path + "' 2>/dev/null");
  return atoi(out.c_str());
}

// Decoded pictures of the first video stream.
inline int ZeCountVideoFrames(const std::string& path) {
  // The -count_frames option makes ffprobe decode the stream, so this counts pictures that really
  // decode. Text that is not a number gives 0.
  return atoi(ZeProbe(path, "v:0", "nb_read_frames", "-count_frames").c_str());
}

// Seconds the pictures of the first video stream cover: from the first
// picture's time to the last one's, plus one frame duration.
inline double ZeVideoSpanSeconds(const std::string& path, double frameSeconds) {
  std::string out = ZeRunCommand("ffprobe -v error -select_streams v:0 -show_entries "
                                 "frame=best_effort_timestamp_time -of csv=p=0 '" + path +
                                 "' 2>/dev/null");
  std::istringstream lines(out);
  double first = 0, last = 0;
  bool any = false;
  for (std::string line; std::getline(lines, line);) {
    // Pictures without a time are skipped, so they neither start nor end the span.
    if (line.empty() || line == "N/A") continue;
    double t = atof(line.c_str());
    if (!any) first = t;
    last = t;
    any = true;
  }
  // The last picture's own duration has to be added: 25 pictures at 0.04 s run from 0 to 0.96,
  // which covers 1.0 s. Without a usable time the result is 0.
  return any ? last - first + frameSeconds : 0.0;
}

// Seconds of audio the first audio stream decodes to.
inline double ZeDecodedAudioSeconds(const std::string& path) {
  std::string out = ZeRunCommand("ffmpeg -v error -i '" + path +
                                 "' -map 0:a:0 -f s16le -ac 1 -ar 8000 - 2>/dev/null | wc -c");
  // The audio is decoded to mono 16-bit at 8000 Hz, so 16000 bytes make a second whatever the
  // source format: 32000 bytes are 2 s.
  return atof(out.c_str()) / 2.0 / 8000.0;
}
