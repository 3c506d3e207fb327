// A real clip converted to DPG through the muxer, read back with our own
// reader of the header layout and decoded by the ffmpeg CLI.
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/stat.h>

#include <memory>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
}

#include <duvizeziru/core/lifecycle.h>
#include <duvizeziru/core/text.h>
#include <duvizeziru/frames/audio_frame.h>
#include <duvizeziru/frames/video_frame.h>
#include <duvizeziru/muxer/muxer.h>
#include <duvizeziru/profiles/encode_context.h>
#include <duvizeziru/profiles/muxer_context.h>

#include "core/av_ptr.h"
#include "muxer/dpg_test_reader.h"
#include "support/log_capture.h"
#include "support/test_paths.h"

namespace {

bool exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

void fillName(ZeWChar* name, const char* text) { ZeWStrCopy(name, ZE_PROFILE_NAME_UNITS, ZeUtf8ToUtf16(text).c_str()); }

// Offers a single value for one codec setting and picks it by index 0. It must be the first choice
// added for that setting, or the index would pick an earlier one. The member pointers let one
// helper serve bitrate, sample rate and channels.
void addChoice(CZeEncodecContext* codec, void (CZeEncodecContext::*add)(const ZeElement*),
               void (CZeEncodecContext::*choose)(int), int value) {
  ZeElement element = {value, {}};
  fillName(element.name, "value");
  (codec->*add)(&element);
  (codec->*choose)(0);
}

struct DpgProfileSpec {
  ZeCodecID video = ZE_CODEC_MPEG1VIDEO;  // ZE_CODEC_NONE: no video context
  int width = 256;
  int height = 192;
  // Numerator and denominator of a picture's duration: 1/15 second means 15 pictures a second.
  // Tests change the denominator to get another rate.
  int frameNum = 1;  // frame duration
  int frameDen = 15;
  ZeCodecID audio = ZE_CODEC_MP2;
  int sampleRate = 32000;
};

// What a DS profile chooses: 256×192, a handheld frame rate, MP2 at 32 kHz stereo.
std::unique_ptr<CZeMuxerContext> makeDpgProfile(const DpgProfileSpec& spec) {
  auto profile = std::make_unique<CZeMuxerContext>(ZE_MUXER_DPG, 1, 1);
  if (spec.video != ZE_CODEC_NONE) {
    auto* video = new CZeEncodecContext(spec.video, profile.get());
    // Height goes first and width second, the reverse of the "256x192" in the name.
    ZeRational size = {spec.height, spec.width, {}};
    fillName(size.name, "256x192");
    video->addSupportResolution(&size);
    video->setUsedResolution(0);
    ZeRational rate = {spec.frameNum, spec.frameDen, {}};
    fillName(rate.name, "rate");
    video->addSupportFramerate(&rate);
    video->setUsedFramerate(0);
    addChoice(video, &CZeEncodecContext::addSupportBitrate, &CZeEncodecContext::setUsedBitrate, 256000);
    profile->addVideoEncodeContext(video);
    profile->setUsedVideoCodec(0);
  }
  if (spec.audio != ZE_CODEC_NONE) {
    auto* audio = new CZeEncodecContext(spec.audio, profile.get());
    addChoice(audio, &CZeEncodecContext::addSupportSamplerate, &CZeEncodecContext::setUsedSamplerate,
              spec.sampleRate);
    addChoice(audio, &CZeEncodecContext::addSupportChannel, &CZeEncodecContext::setUsedChannel, 2);
    addChoice(audio, &CZeEncodecContext::addSupportBitrate, &CZeEncodecContext::setUsedBitrate, 128000);
    audio->addSupportSampleFormat(ZE_SAMPLE_FMT_S16);
    audio->setUsedSampleFormat(0);
    profile->addAudioEncodeContext(audio);
    profile->setUsedAudioCodec(0);
  }
  return profile;
}

// Decodes the clip with FFmpeg and hands every picture and every block of
// samples to the muxer, in the order the file holds them.
class ClipConverter {
public:
  bool videoExpected = true;  // false: the muxer has no video stream and takes no picture
  int videoFrames = 0;
  int64_t audioSamples = 0;
  int audioRate = 0;

  // Opens a decoder for each of the first two streams, sends packets through them in file order
  // and finally drains both. Any failure, including a picture the muxer answers unexpectedly, ends
  // it with false. The clip needs two streams, since the draining at the end uses both decoders.
  bool convert(const std::string& clip, CZeMuxer& muxer) {
    AVFormatContext* opened = nullptr;
    if (avformat_open_input(&opened, clip.c_str(), nullptr, nullptr) < 0) return false;
    ZeInputContextPtr input(opened);
    if (avformat_find_stream_info(input.get(), nullptr) < 0) return false;
    for (unsigned i = 0; i < input->nb_streams && i < 2; ++i) {
      const AVCodecParameters* par = input->streams[i]->codecpar;
      decoders[i].reset(avcodec_alloc_context3(avcodec_find_decoder(par->codec_id)));
      if (!decoders[i] || avcodec_parameters_to_context(decoders[i].get(), par) < 0 ||
          avcodec_open2(decoders[i].get(), nullptr, nullptr) < 0)
        return false;
      timeBases[i] = input->streams[i]->time_base;
    }
    ZePacketPtr packet(av_packet_alloc());
    while (av_read_frame(input.get(), packet.get()) >= 0) {
      int index = packet->stream_index;
      // Packets of a third or later stream have no decoder and are skipped. The packet is released
      // before the result is looked at, so an early return leaves no data referenced.
      bool ok = index >= 2 || decode(index, packet.get(), muxer);
      av_packet_unref(packet.get());
      if (!ok) return false;
    }
    // A null packet tells a decoder that the input has ended and makes it hand out the frames it
    // still holds. Without this the last pictures or samples could be missing from the counts.
    return decode(0, nullptr, muxer) && decode(1, nullptr, muxer);
  }

private:
  bool decode(int index, const AVPacket* packet, CZeMuxer& muxer) {
    AVCodecContext* decoder = decoders[index].get();
    if (avcodec_send_packet(decoder, packet) < 0) return false;
    ZeFramePtr frame(av_frame_alloc());
    // One packet may give no frame, one or several. The loop ends on any negative result, which
    // includes the normal cases of needing more input and having reached the end.
    while (avcodec_receive_frame(decoder, frame.get()) >= 0) {
      bool ok = decoder->codec_type == AVMEDIA_TYPE_VIDEO ? writePicture(frame.get(), muxer)
                                                          : writeSamples(frame.get(), timeBases[index], muxer);
      av_frame_unref(frame.get());
      if (!ok) return false;
    }
    return true;
  }

  bool writePicture(const AVFrame* frame, CZeMuxer& muxer) {
    if (frame->format != AV_PIX_FMT_YUV420P) return false;
    CZeVideoFrame picture(frame->width, frame->height, ZE_PIX_FMT_YUV420P);
    ZePicture* planes = picture.GetAVPicture();
    // Copied plane by plane with both sets of line sizes, because decoder and picture may pad
    // their rows differently.
    av_image_copy(planes->data, planes->linesize, const_cast<const uint8_t**>(frame->data), frame->linesize,
                  AV_PIX_FMT_YUV420P, frame->width, frame->height);
    ++videoFrames;
    // The muxer answers 1 for a picture it took. With videoExpected off the answer must be 0, so
    // an audio-only muxer that accepts pictures fails the conversion.
    return muxer.writeVideoFrame(&picture) == (videoExpected ? 1 : 0);
  }

  bool writeSamples(const AVFrame* frame, AVRational timeBase, CZeMuxer& muxer) {
    if (frame->format != AV_SAMPLE_FMT_S16) return false;
    const int channels = frame->ch_layout.nb_channels;
    // Interleaved 16-bit samples lie together in data[0]: 1152 stereo samples take 1152 * 2 * 2 =
    // 4608 bytes. The size is compared with the buffer before the copy.
    const int bytes = frame->nb_samples * channels * 2;
    CZeAudioFrame samples(frame->sample_rate, ZE_SAMPLE_FMT_S16, channels, nullptr);
    if (bytes > samples.GetDataBufSize()) return false;
    memcpy(samples.GetDataPointer(), frame->data[0], bytes);
    samples.SetDecodeDataSize(bytes);
    // Turns the stream's time base into 100 ns units: with a base of 1/1000, a pts of 500 becomes
    // 5,000,000.
    samples.SetTimestamp(av_rescale_q(frame->pts, timeBase, AVRational{1, 10000000}));
    audioSamples += frame->nb_samples;
    audioRate = frame->sample_rate;
    muxer.writeAudioFrame(&samples);
    return true;
  }

  // Both arrays are indexed by the stream's number in the clip, so no order of video and audio is
  // assumed; decode() asks the decoder for its type.
  ZeCodecContextPtr decoders[2];
  AVRational timeBases[2] = {};
};

void writeBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  FILE* f = fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
  fclose(f);
}

// Trailing line ends are stripped so that callers can compare the output with a plain string.
std::string probe(const std::string& args) {
  int status = -1;
  std::string out = ZeRunCommand("ffprobe -v error " + args, &status);
  EXPECT_EQ(status, 0) << args;
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

// Pictures (I, P or B) whose start codes lie before end in the video data.
uint32_t picturesBefore(const std::vector<uint8_t>& video, size_t end) {
  uint32_t pictures = 0;
  // The scan needs a picture header's first bytes to lie before end. After the four start code
  // bytes come ten bits of temporal reference and then three bits of type, hence the shift by 3 in
  // the sixth byte: 0x10 there gives type 2, a P picture.
  for (size_t i = 0; i + 6 < end && i + 6 < video.size(); ++i) {
    if (video[i] == 0 && video[i + 1] == 0 && video[i + 2] == 1 && video[i + 3] == 0) {
      int type = (video[i + 5] >> 3) & 7;
      if (type >= 1 && type <= 3) ++pictures;
    }
  }
  return pictures;
}

class DpgEndToEnd : public ::testing::Test {
protected:
  void SetUp() override { ZeInitialiduVizezIru(); }
};

TEST_F(DpgEndToEnd, RealClipBecomesAPlayableDpgFile) {
  const std::string path = ZeTestOutputPath("clip.dpg");
  ClipConverter converter;
  {
    auto profile = makeDpgProfile(DpgProfileSpec());
    // The muxer lives in this scope because its temporary files are expected to be gone once it is
    // destroyed, which the checks after the scope test.
    CZeMuxer muxer(ZeUtf8ToUtf16(path).c_str(), profile.get());
    profile.reset();  // the muxer keeps no pointer to it
    ASSERT_TRUE(muxer.isMuxerOK());
    EXPECT_TRUE(exists(path + ".dpgv"));
    EXPECT_TRUE(exists(path + ".dpga"));
    ASSERT_TRUE(converter.convert(ZeTestDataPath("dpg_clip.mkv"), muxer));
    EXPECT_TRUE(muxer.finishMuxer());
  }
  EXPECT_FALSE(exists(path + ".dpgv"));
  EXPECT_FALSE(exists(path + ".dpga"));
  ASSERT_EQ(converter.videoFrames, 24);

  ZeTestDpgFile file;
  ASSERT_TRUE(file.load(path));
  EXPECT_EQ(file.magic(), "DPG2");
  EXPECT_EQ(file.frameCount(), 24u);
  // The header holds the rate times 256, here 3840.
  EXPECT_EQ(file.frameRate(), 15u * 256u);
  EXPECT_EQ(file.sampleRate(), 32000u);
  EXPECT_EQ(file.audioCodec(), 0u);
  EXPECT_EQ(file.audioOffset(), 48u);
  EXPECT_EQ(file.videoOffset() % 4, 0u);
  EXPECT_EQ(file.tableOffset() % 4, 0u);
  EXPECT_EQ(file.lastField(), 3u);
  EXPECT_EQ(file.bytes.size(), uint64_t(file.tableOffset()) + file.tableSize());

  // Every table entry is a sequence header, in order, with the pictures
  // before it; every sequence header of the video has its entry.
  const std::vector<uint8_t> video = file.video();
  ASSERT_EQ(video.size(), file.videoSize());
  // Counted straight from the video bytes, independently of the table, so an entry that is missing
  // or too many shows as a difference in number.
  size_t headers = 0;
  for (size_t i = 0; i + 3 < video.size(); ++i)
    if (video[i] == 0 && video[i + 1] == 0 && video[i + 2] == 1 && video[i + 3] == 0xB3) ++headers;
  const auto table = file.table();
  ASSERT_FALSE(table.empty());
  EXPECT_EQ(table.size(), headers);
  EXPECT_EQ(table[0], std::make_pair(0u, file.videoOffset()));
  for (const auto& entry : table) {
    EXPECT_EQ(file.u32(entry.second), 0xB3010000u) << entry.second;
    // Entries hold offsets from the start of the file, so the video offset is taken off to get a
    // position within the section.
    EXPECT_EQ(entry.first, picturesBefore(video, entry.second - file.videoOffset())) << entry.second;
  }

  // The sections play as an MPEG-1 elementary stream and an MP2 stream.
  const std::string videoPath = ZeTestOutputPath("clip_dpg_video.m1v");
  const std::string audioPath = ZeTestOutputPath("clip_dpg_audio.mp2");
  // The raw sections go to files of their own so that ffprobe and ffmpeg judge the streams without
  // knowing about DPG.
  writeBytes(videoPath, video);
  writeBytes(audioPath, file.audio());
  EXPECT_EQ(probe("-f mpegvideo -count_frames -show_entries stream=codec_name,width,height,nb_read_frames "
                  "-of csv=p=0 " + videoPath),
            "mpeg1video,256,192,24");
  EXPECT_EQ(probe("-f mp3 -show_entries stream=codec_name,sample_rate,channels -of csv=p=0 " + audioPath),
            "mp2,32000,2");
  int status = -1;
  std::string pcm = ZeRunCommand("ffmpeg -v error -f mp3 -i " + audioPath + " -f s16le -ac 2 -", &status);
  ASSERT_EQ(status, 0);
  // A stereo 16-bit sample takes 4 bytes. The lengths may differ by one MP2 frame, 1152 / 32000 =
  // 0.036 seconds, as the encoder works in whole frames.
  double dpgSeconds = static_cast<double>(pcm.size() / 4) / 32000.0;
  double clipSeconds = static_cast<double>(converter.audioSamples) / converter.audioRate;
  EXPECT_NEAR(dpgSeconds, clipSeconds, 1152.0 / 32000.0);
}

// The muxer's result tells a damaged file from a complete one.
TEST_F(DpgEndToEnd, ShortReadWhileAssemblingFailsTheFinish) {
  const std::string path = ZeTestOutputPath("short_read.dpg");
  auto profile = makeDpgProfile(DpgProfileSpec());
  ZeLogCapture log;
  {
    CZeMuxer muxer(ZeUtf8ToUtf16(path).c_str(), profile.get());
    ASSERT_TRUE(muxer.isMuxerOK());
    ClipConverter converter;
    ASSERT_TRUE(converter.convert(ZeTestDataPath("dpg_clip.mkv"), muxer));
    // Another, shorter file takes the audio's temporary name.
    ASSERT_EQ(remove((path + ".dpga").c_str()), 0);
    writeBytes(path + ".dpga", {1, 2, 3});
    EXPECT_FALSE(muxer.finishMuxer());
  }
  EXPECT_EQ(log.Count("Failed to read DPG temporary file.", ZE_LOG_ERROR), 1);
  EXPECT_FALSE(exists(path + ".dpgv"));
  EXPECT_FALSE(exists(path + ".dpga"));
}

struct RefusedCase {
  const char* name;
  ZeCodecID video;
  ZeCodecID audio;
  int frameDen;
  const char* message;
  // Tells the two ways of refusal apart: a profile turned down by the header check also logs the
  // header failure, while the 7 fps one fails earlier, on opening the video codec, and must not
  // log it.
  bool headerRefused;  // false: construction stopped before the header check
};

TEST_F(DpgEndToEnd, ProfilesDpgCannotHoldAreRefusedAndLeaveNothing) {
  const RefusedCase cases[] = {
      {"h264", ZE_CODEC_H264, ZE_CODEC_MP2, 15, "DPG Format can only support MPEG1 video.", true},
      {"aac", ZE_CODEC_MPEG1VIDEO, ZE_CODEC_AAC, 15, "DPG Format can only support MP2 or VORBIS audio.", true},
      {"no streams", ZE_CODEC_NONE, ZE_CODEC_NONE, 15, "No stream exist.", true},
      // 7 frames per second is no MPEG-1 rate, not even an unofficial one.
      {"7 fps", ZE_CODEC_MPEG1VIDEO, ZE_CODEC_MP2, 7, "Failed to open Video Stream Codec.", false},
  };
  for (const RefusedCase& c : cases) {
    // An FFmpeg built without an H.264 encoder can't get as far as the header check, so the case
    // is left out there.
    if (c.video == ZE_CODEC_H264 && !avcodec_find_encoder(AV_CODEC_ID_H264)) continue;
    const std::string path = ZeTestOutputPath(std::string("refused_") + c.name + ".dpg");
    DpgProfileSpec spec;
    spec.video = c.video;
    spec.audio = c.audio;
    spec.frameDen = c.frameDen;
    auto profile = makeDpgProfile(spec);
    ZeLogCapture log;
    {
      CZeMuxer muxer(ZeUtf8ToUtf16(path).c_str(), profile.get());
      EXPECT_FALSE(muxer.isMuxerOK()) << c.name;
      // A refused muxer still has its temporary file at this point. It and the output itself must
      // be gone once the scope ends, and finishMuxer has to report failure instead of producing a
      // file.
      EXPECT_TRUE(exists(path + ".dpgv")) << c.name;
      EXPECT_FALSE(muxer.finishMuxer()) << c.name;
    }
    EXPECT_EQ(log.Count(c.message, ZE_LOG_ERROR), 1) << c.name;
    EXPECT_EQ(log.Count("Failed to write file header: " + path + ", 23", ZE_LOG_ERROR), c.headerRefused ? 1 : 0)
        << c.name;
    EXPECT_FALSE(exists(path)) << c.name;
    EXPECT_FALSE(exists(path + ".dpgv")) << c.name;
    EXPECT_FALSE(exists(path + ".dpga")) << c.name;
  }
}

TEST_F(DpgEndToEnd, UnwritableFolderLeavesTheMuxerNotOk) {
  auto profile = makeDpgProfile(DpgProfileSpec());
  ZeLogCapture log;
  CZeMuxer muxer(u"/nonexistent-folder/movie.dpg", profile.get());
  EXPECT_FALSE(muxer.isMuxerOK());
  EXPECT_EQ(log.Count("Out DPG File not create.", ZE_LOG_ERROR), 1);
}

TEST_F(DpgEndToEnd, AudioOnlyDpgHasNoVideoFields) {
  const struct {
    ZeCodecID codec;
    // The number expected in the header's audio codec field, also used to give each case its own
    // file name.
    uint32_t code;
  } cases[] = {{ZE_CODEC_MP2, 0}, {ZE_CODEC_VORBIS, 3}};
  for (const auto& c : cases) {
    const std::string path = ZeTestOutputPath("audio_only_" + std::to_string(c.code) + ".dpg");
    DpgProfileSpec spec;
    spec.video = ZE_CODEC_NONE;
    spec.audio = c.codec;
    auto profile = makeDpgProfile(spec);
    ZeLogCapture log;
    {
      CZeMuxer muxer(ZeUtf8ToUtf16(path).c_str(), profile.get());
      ASSERT_TRUE(muxer.isMuxerOK()) << c.code;
      ClipConverter converter;
      // The converter still offers the clip's pictures, and the muxer has to turn down each one
      // with 0.
      converter.videoExpected = false;
      ASSERT_TRUE(converter.convert(ZeTestDataPath("dpg_clip.mkv"), muxer));
      EXPECT_TRUE(muxer.finishMuxer());
    }
    EXPECT_EQ(log.Count("No audio stream in DPG File.", ZE_LOG_INFO), 0);
    EXPECT_EQ(log.Count("No video stream in DPG File.", ZE_LOG_INFO), 1);
    ZeTestDpgFile file;
    ASSERT_TRUE(file.load(path));
    EXPECT_EQ(file.audioCodec(), c.code);
    EXPECT_EQ(file.frameCount(), 0u);
    EXPECT_EQ(file.frameRate(), 0u);
    EXPECT_EQ(file.lastField(), 0u);
    EXPECT_EQ(file.sampleRate(), 32000u);
    EXPECT_GT(file.audioSize(), 0u);
    EXPECT_EQ(file.videoSize(), 0u);
    EXPECT_EQ(file.tableSize(), 0u);
    // With no video the table is empty and starts where the video would have.
    EXPECT_EQ(file.tableOffset(), file.videoOffset());
  }
}

}  // namespace
