// The AC-3 (liba52) and DTS (libdca) decoders share their framing and output
// rules; one table of cases drives both against FFmpeg's own decoders.
#include <gtest/gtest.h>

#include <algorithm>

#include <duvizeziru/codecs/a52_codec.h>
#include <duvizeziru/codecs/dts_codec.h>
#include <duvizeziru/core/types.h>

#include "codecs/channel_table.h"
#include "codecs/codec_test_media.h"
#include "support/log_capture.h"

namespace {

// The size the decoder hands the built-in audio decoders.
constexpr int kOutputCapacity = 576008;

// The entry points of one adapter as plain function pointers, so that the helpers and
// parameterized tests below run unchanged on either codec. Tests pass the address of a table
// around, and the address also identifies the codec.
struct AudioCodec {
  const char* name;
  AVCodecID id;
  int (*open)(AVCodecContext*);
  // The int pointer carries the buffer's capacity in bytes going in and the bytes produced coming
  // out. The return value is the packet bytes consumed, or negative when the call is refused.
  int (*decode)(AVCodecContext*, short*, int*, AVPacket*);
  int (*flush)(AVCodecContext*);
  int (*close)(AVCodecContext*);
  // Counted per channel: a six-channel AC-3 frame gives 1536 * 6 * 2 = 18432 bytes of 16-bit
  // output, a DTS one 512 * 6 * 2 = 6144.
  int samplesPerFrame;
};

const AudioCodec kA52 = {"ac3", AV_CODEC_ID_AC3, ZeOpenA52Codec, ZeDecodeA52Codec,
                         ZeFlushA52Codec, ZeCloseA52Codec, 1536};
const AudioCodec kDts = {"dts", AV_CODEC_ID_DTS, ZeOpenDTSCodec, ZeDecodeDTSCodec,
                         ZeFlushDTSCodec, ZeCloseDTSCodec, 512};

// Output of one adapter over a whole stream.
struct Decoded {
  // Interleaved, all frames one after another.
  std::vector<int16_t> samples;
  // One entry for each call that gave samples; calls that only took in bytes leave no entry.
  std::vector<int> frameBytes;
  // This and the fields below are overwritten with each output frame, so they describe the last
  // one and keep these defaults if nothing came out.
  int channels = 0;
  std::vector<AVChannel> roles;
  int sampleRate = 0;
  int64_t bitRate = 0;
  AVSampleFormat format = AV_SAMPLE_FMT_NONE;
};

// Gathers output over many Feed calls on one context, so a frame begun in one packet can be
// finished by the next. It borrows the codec table and the context; both must outlive it.
class AudioDecoderRun {
public:
  AudioDecoderRun(const AudioCodec& codec, AVCodecContext* context)
      : m_codec(codec), m_context(context), m_buffer(kOutputCapacity / 2) {}

  // Decodes the packet to its end, as the decoder does with the remains of
  // a packet; returns the results of each call.
  std::vector<int> Feed(const uint8_t* bytes, size_t size) {
    std::vector<int> results;
    ZePacketPtr packet = ZeMakeTestPacket(bytes, size);
    uint8_t* start = packet->data;
    while (packet->size > 0) {
      // Set anew for each call, because decode replaces the capacity with the byte count it
      // produced; a call that gave nothing would otherwise leave the next one no room.
      int produced = kOutputCapacity;
      int used = m_codec.decode(m_context, m_buffer.data(), &produced, packet.get());
      results.push_back(used);
      // An error or a call that consumes nothing ends the packet, since repeating it would never
      // finish the loop. The result is already recorded, but output from such a call is not
      // collected.
      if (used <= 0) break;
      Collect(produced);
      packet->data += used;
      packet->size -= used;
    }
    packet->data = start;
    return results;
  }

  Decoded& Result() { return m_decoded; }

private:
  // Appends one call's output and reads the stream's properties from the context, where the
  // adapter reports them.
  void Collect(int produced) {
    if (produced <= 0) return;
    m_decoded.frameBytes.push_back(produced);
    // The count is in bytes and the buffer in 16-bit samples, hence the half.
    m_decoded.samples.insert(m_decoded.samples.end(), m_buffer.begin(),
                             m_buffer.begin() + produced / 2);
    const AVChannelLayout& layout = m_context->ch_layout;
    m_decoded.channels = layout.nb_channels;
    m_decoded.roles.clear();
    for (int c = 0; c < layout.nb_channels; ++c) {
      m_decoded.roles.push_back(av_channel_layout_channel_from_index(&layout, c));
    }
    m_decoded.sampleRate = m_context->sample_rate;
    m_decoded.bitRate = m_context->bit_rate;
    m_decoded.format = m_context->sample_fmt;
  }

  const AudioCodec& m_codec;
  AVCodecContext* m_context;
  std::vector<short> m_buffer;
  Decoded m_decoded;
};

// Ties open and close to a scope, and owns the context that an AudioDecoderRun works on.
class OpenedAdapter {
public:
  OpenedAdapter(const AudioCodec& codec, const ZeTestStream& stream)
      : m_codec(codec), m_context(ZeMakeTestContext(stream)) {
    m_opened = codec.open(m_context.get()) == 0;
  }
  // Runs even when open failed, which close must accept. The context member is destroyed only
  // after this body, so it is still valid here.
  ~OpenedAdapter() { m_codec.close(m_context.get()); }
  bool Opened() const { return m_opened; }
  AVCodecContext* Context() { return m_context.get(); }

private:
  const AudioCodec& m_codec;
  ZeCodecContextPtr m_context;
  bool m_opened = false;
};

// The plain baseline: a fresh adapter given one packet at a time. Framing tests compare their
// output with it. The result is returned as a copy, as Result refers into the local run.
Decoded DecodePackets(const AudioCodec& codec, const ZeTestStream& stream) {
  OpenedAdapter adapter(codec, stream);
  EXPECT_TRUE(adapter.Opened());
  AudioDecoderRun run(codec, adapter.Context());
  for (const ZeTestPacketData& p : stream.packets) run.Feed(p.bytes.data(), p.bytes.size());
  return run.Result();
}

// FFmpeg's decoding, per channel, in 16 bits as a float-to-s16 conversion
// rounds, in FFmpeg's own channel order.
struct Reference {
  // One vector per channel, unlike the interleaved samples in Decoded.
  std::vector<std::vector<int16_t>> channels;
  // Owned by whoever receives the struct, who must uninit it.
  AVChannelLayout layout{};
};

Reference DecodeWithFFmpeg(const ZeTestStream& stream, const char* downmix) {
  Reference reference;
  // A scale of 0 turns off FFmpeg's dynamic range compression, which would change the levels being
  // compared. A decoder without this option is unaffected, as the result of setting it is ignored.
  std::vector<std::pair<std::string, std::string>> options = {{"drc_scale", "0"}};
  if (downmix) options.push_back({"downmix", downmix});
  ZeCodecContextPtr context = ZeOpenFFmpegDecoder(stream, options);
  if (!context) return reference;
  ZeRunFFmpegDecoder(context.get(), stream, [&](AVFrame* frame) {
    int channels = frame->ch_layout.nb_channels;
    // The first frame fixes the channel count and layout; later frames must keep them, as the loop
    // below indexes by each frame's own count.
    if (reference.channels.empty()) {
      reference.channels.resize(channels);
      av_channel_layout_copy(&reference.layout, &frame->ch_layout);
    }
    for (int c = 0; c < channels; ++c) {
      const float* in = reinterpret_cast<const float*>(frame->extended_data[c]);
      for (int i = 0; i < frame->nb_samples; ++i) {
        // Full scale is 32768, so 0.5 gives 16384, while 1.0 gives 32768 and is clamped to 32767.
        long v = lrintf(in[i] * 32768.0f);
        reference.channels[c].push_back(static_cast<int16_t>(std::clamp(v, -32768L, 32767L)));
      }
    }
  });
  return reference;
}

std::vector<int16_t> OutputChannel(const Decoded& decoded, int channel) {
  std::vector<int16_t> out;
  // Steps over whole sample groups: channel 4 of 6 takes samples 4, 10, 16 and so on. The channel
  // count must not be zero, or the loop would not advance.
  for (size_t i = channel; i < decoded.samples.size(); i += decoded.channels) {
    out.push_back(decoded.samples[i]);
  }
  return out;
}

struct StreamCase {
  const AudioCodec* codec;
  const char* fixture;
  // Output slots, not source channels: a mono stream fills one of five.
  int channels;
  std::vector<AVChannel> roles;
  // Least signal-to-noise ratio in dB accepted for each audible channel.
  double minSnr = 60.0;
  // The layout FFmpeg is to down-mix to where the adapter down-mixes.
  const char* downmix = nullptr;
};

// GoogleTest allows only letters, digits and underscores here, and names must be unique in the
// suite: "codecs/ac3_mono.ac3" becomes "ac3_mono_ac3".
std::string CaseName(const testing::TestParamInfo<StreamCase>& info) {
  std::string name = info.param.fixture;
  name = name.substr(name.find('/') + 1);
  std::replace_if(name.begin(), name.end(), [](char c) { return !isalnum(c); }, '_');
  return name;
}

using namespace ze_channel_roles;

class AudioStreams : public testing::TestWithParam<StreamCase> {};

// Same samples as FFmpeg's decoder, channel by channel, with the output
// order of the table reported in ch_layout; silent slots stay silent.
TEST_P(AudioStreams, MatchFFmpegByChannelRole) {
  const StreamCase& param = GetParam();
  ZeTestStream stream = ZeReadTestStream(param.fixture, AVMEDIA_TYPE_AUDIO);
  // A fixture that can't be read comes back without packets and perhaps without parameters, so
  // stop before making contexts from it.
  ASSERT_FALSE(stream.packets.empty());
  Decoded ours = DecodePackets(*param.codec, stream);
  Reference reference = DecodeWithFFmpeg(stream, param.downmix);
  ASSERT_FALSE(reference.channels.empty());

  // Fatal, because the frame size and the per-slot checks below make sense only with the right
  // count.
  ASSERT_EQ(ours.channels, param.channels);
  EXPECT_EQ(ours.roles, param.roles);
  EXPECT_EQ(ours.format, AV_SAMPLE_FMT_S16);
  EXPECT_EQ(ours.sampleRate, 48000);
  EXPECT_GT(ours.bitRate, 0);
  int frameBytes = param.codec->samplesPerFrame * param.channels * 2;
  for (int bytes : ours.frameBytes) EXPECT_EQ(bytes, frameBytes);
  for (int c = 0; c < ours.channels; ++c) {
    std::vector<int16_t> channel = OutputChannel(ours, c);
    // An unused slot has no counterpart in FFmpeg's layout, so it is checked for zeros before the
    // lookup that would fail.
    if (ours.roles[c] == AV_CHAN_UNUSED) {
      EXPECT_TRUE(std::all_of(channel.begin(), channel.end(), [](int16_t s) { return s == 0; }))
          << "silent channel " << c;
      continue;
    }
    // Looks the role up instead of using the slot number, as the two orders differ: FFmpeg's 5.1
    // has the front centre at index 2, wherever the adapter puts it.
    int index = av_channel_layout_index_from_channel(&reference.layout, ours.roles[c]);
    ASSERT_GE(index, 0) << "channel " << c;
    const std::vector<int16_t>& expected = reference.channels[index];
    // Checked separately because ZeSignalToNoise compares just the common length and would miss a
    // lost tail.
    EXPECT_EQ(channel.size(), expected.size());
    EXPECT_GT(ZeSignalToNoise(expected, channel), param.minSnr) << "channel " << c;
  }
  av_channel_layout_uninit(&reference.layout);
}

// Rows with the same source layout expect the same slot order from both codecs, as the mono,
// stereo, 5.0 and 5.1 pairs show.
INSTANTIATE_TEST_SUITE_P(
    BuiltinAudio, AudioStreams,
    testing::Values(StreamCase{&kA52, "codecs/ac3_mono.ac3", 5, {U, U, U, U, C}},
                    StreamCase{&kA52, "codecs/ac3_stereo.ac3", 2, {L, R}},
                    StreamCase{&kA52, "codecs/ac3_3f.ac3", 5, {L, R, U, U, C}},
                    // One rear channel: liba52's stereo down-mix.
                    StreamCase{&kA52, "codecs/ac3_2f1r.ac3", 2, {L, R}, 60.0, "stereo"},
                    StreamCase{&kA52, "codecs/ac3_3f1r.ac3", 2, {L, R}, 60.0, "stereo"},
                    StreamCase{&kA52, "codecs/ac3_50.ac3", 5, {L, C, R, LS, RS}},
                    StreamCase{&kA52, "codecs/ac3_51.ac3", 6, {L, R, LS, RS, C, LFE}},
                    // libdca plays this mono stream 0.14% softer than FFmpeg
                    // does (both match the encoded tone to 60.5 dB), which
                    // alone caps the difference at 57 dB.
                    StreamCase{&kDts, "codecs/dts_mono.dts", 5, {U, U, U, U, C}, 55.0},
                    StreamCase{&kDts, "codecs/dts_stereo.dts", 2, {L, R}},
                    StreamCase{&kDts, "codecs/dts_50.dts", 5, {L, C, R, LS, RS}},
                    StreamCase{&kDts, "codecs/dts_51.dts", 6, {L, R, LS, RS, C, LFE}}),
    CaseName);

}  // namespace

namespace {

// Gives each test one open adapter and a run on it, whose state persists between Feed calls; the
// tests vary how the same frames are cut into packets.
class AudioFraming : public testing::TestWithParam<const AudioCodec*> {
protected:
  void SetUp() override {
    const char* fixture = GetParam() == &kA52 ? "codecs/ac3_51.ac3" : "codecs/dts_51.dts";
    m_stream = ZeReadTestStream(fixture, AVMEDIA_TYPE_AUDIO);
    ASSERT_GE(m_stream.packets.size(), 4u);
    // The adapter comes first, as the run keeps a pointer to its context. A failed assertion in
    // SetUp keeps the test body from running.
    m_adapter = std::make_unique<OpenedAdapter>(*GetParam(), m_stream);
    ASSERT_TRUE(m_adapter->Opened());
    m_run = std::make_unique<AudioDecoderRun>(*GetParam(), m_adapter->Context());
  }
  const std::vector<uint8_t>& Frame(size_t i) { return m_stream.packets[i].bytes; }
  // The samples of frames first.. decoded one packet each by a fresh adapter.
  std::vector<int16_t> CleanSamples(size_t first) {
    // Works on a copy, leaving the packets that Frame refers to in place.
    ZeTestStream rest = m_stream;
    rest.packets.erase(rest.packets.begin(), rest.packets.begin() + first);
    return DecodePackets(*GetParam(), rest).samples;
  }

  ZeTestStream m_stream;
  // Declared before the run so that it is destroyed after it.
  std::unique_ptr<OpenedAdapter> m_adapter;
  std::unique_ptr<AudioDecoderRun> m_run;
};

// The first half is kept (whole packet consumed, nothing out), the second
// completes the frame; the header's bit rate is reported either way.
TEST_P(AudioFraming, FrameSplitAcrossTwoPackets) {
  const std::vector<uint8_t>& frame = Frame(0);
  size_t half = frame.size() / 2;
  // A single result equal to the half shows that one call took it all without asking for the rest
  // again.
  EXPECT_EQ(m_run->Feed(frame.data(), half), std::vector<int>{static_cast<int>(half)});
  EXPECT_TRUE(m_run->Result().frameBytes.empty());
  std::vector<int> second = m_run->Feed(frame.data() + half, frame.size() - half);
  EXPECT_EQ(second, std::vector<int>{static_cast<int>(frame.size() - half)});
  ASSERT_EQ(m_run->Result().frameBytes.size(), 1u);
  std::vector<int16_t> expected = CleanSamples(0);
  // The baseline covers the whole stream, so it is cut to the one frame decoded here.
  expected.resize(m_run->Result().samples.size());
  EXPECT_EQ(m_run->Result().samples, expected);
  EXPECT_EQ(m_run->Result().bitRate, DecodePackets(*GetParam(), m_stream).bitRate);
}

// Two frames in one packet: the first call stops after the first frame.
TEST_P(AudioFraming, TwoFramesInOnePacket) {
  std::vector<uint8_t> both = Frame(0);
  both.insert(both.end(), Frame(1).begin(), Frame(1).end());
  std::vector<int> results = m_run->Feed(both.data(), both.size());
  std::vector<int> expected = {static_cast<int>(Frame(0).size()), static_cast<int>(Frame(1).size())};
  EXPECT_EQ(results, expected);
  EXPECT_EQ(m_run->Result().frameBytes.size(), 2u);
}

// Bytes before the first sync word cost nothing but themselves, silently.
TEST_P(AudioFraming, LeadingGarbageIsSkippedSilently) {
  ZeLogCapture log;
  std::vector<uint8_t> bytes(333);
  // A fixed pattern whose neighbouring bytes differ by 37 modulo 256. It starts with 0x0B, the
  // first byte of AC-3's sync word 0x0B77, but 0x30 follows, so a search that stops at one
  // matching byte would be caught.
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 37 + 11);
  std::vector<uint8_t> all = ZeJoinPackets(m_stream);
  bytes.insert(bytes.end(), all.begin(), all.end());
  m_run->Feed(bytes.data(), bytes.size());
  EXPECT_EQ(m_run->Result().samples, CleanSamples(0));
  EXPECT_TRUE(log.Empty());
}

// A flush drops the partial frame: decoding goes on from the next header
// as if the half frame had never come.
TEST_P(AudioFraming, FlushDropsThePartialFrame) {
  m_run->Feed(Frame(0).data(), Frame(0).size() / 2);
  EXPECT_EQ(GetParam()->flush(m_adapter->Context()), 0);
  // Starts at frame 1, as the second half of frame 0 is never sent. Had the first half been kept,
  // it would be completed with bytes of frame 1.
  for (size_t i = 1; i < m_stream.packets.size(); ++i) m_run->Feed(Frame(i).data(), Frame(i).size());
  EXPECT_EQ(m_run->Result().samples, CleanSamples(1));
}

// Never written past the capacity the caller gives; the frame is consumed.
TEST_P(AudioFraming, SmallBufferGetsNoSamples) {
  ZePacketPtr packet = ZeMakeTestPacket(Frame(0));
  std::vector<short> small(100, 0x5555);
  // 64 bytes are 32 samples, far below one frame of either codec. Decode is called directly
  // because Feed offers the full capacity.
  int size = 64;
  EXPECT_EQ(GetParam()->decode(m_adapter->Context(), small.data() + 2, &size, packet.get()),
            packet->size);
  EXPECT_EQ(size, 0);
  // Output begins at index 2, so index 34 is the first sample beyond the capacity and must keep
  // its fill value.
  EXPECT_EQ(small[2 + 32], 0x5555);
}

TEST_P(AudioFraming, EmptyPacketGivesNothing) {
  ZePacketPtr empty = ZeMakeTestPacket(nullptr, 0);
  std::vector<short> buffer(kOutputCapacity / 2);
  int size = kOutputCapacity;
  // Called directly, since Feed never calls decode for an empty packet.
  EXPECT_EQ(GetParam()->decode(m_adapter->Context(), buffer.data(), &size, empty.get()), 0);
  EXPECT_EQ(size, 0);
}

INSTANTIATE_TEST_SUITE_P(BuiltinAudio, AudioFraming, testing::Values(&kA52, &kDts),
                         [](const testing::TestParamInfo<const AudioCodec*>& info) {
                           return std::string(info.param->name);
                         });

class AudioEntryPoints : public testing::TestWithParam<const AudioCodec*> {};

// Contexts of another codec, or without the adapter, are refused and left
// alone.
TEST_P(AudioEntryPoints, OtherCodecsAreRefused) {
  const AudioCodec& codec = *GetParam();
  ZeCodecContextPtr other = ZeMakeTestContext(AV_CODEC_ID_MP2);
  int marker = 0;
  // The adapter keeps its state in opaque, so a foreign value there shows whether a refused call
  // overwrites or clears it.
  other->opaque = &marker;
  EXPECT_EQ(codec.open(other.get()), -1);
  EXPECT_EQ(codec.close(other.get()), 0);
  EXPECT_EQ(other->opaque, &marker);
  std::vector<short> buffer(16);
  int size = 32;
  ZePacketPtr packet = ZeMakeTestPacket(std::vector<uint8_t>(8, 1));
  EXPECT_EQ(codec.decode(other.get(), buffer.data(), &size, packet.get()), -1);
  // The right codec id but no adapter yet: decode fails, while flush and close count as success
  // with nothing to do.
  ZeCodecContextPtr unopened = ZeMakeTestContext(codec.id);
  EXPECT_EQ(codec.decode(unopened.get(), buffer.data(), &size, packet.get()), -1);
  EXPECT_EQ(codec.flush(unopened.get()), 0);
  EXPECT_EQ(codec.open(unopened.get()), 0);
  EXPECT_NE(unopened->opaque, nullptr);
  EXPECT_EQ(codec.close(unopened.get()), 0);
  EXPECT_EQ(unopened->opaque, nullptr);
  // Closing again is allowed, because the first close left opaque null.
  EXPECT_EQ(codec.close(unopened.get()), 0);
}

INSTANTIATE_TEST_SUITE_P(BuiltinAudio, AudioEntryPoints, testing::Values(&kA52, &kDts),
                         [](const testing::TestParamInfo<const AudioCodec*>& info) {
                           return std::string(info.param->name);
                         });

float FloatFromBits(uint32_t bits) {
  float value;
  // Copying the bytes reinterprets the pattern without breaking the aliasing rules.
  memcpy(&value, &bits, sizeof(value));
  return value;
}

// Samples biased by 384 carry the 16-bit value in the mantissa's low bits;
// beyond the 16-bit range they saturate.
TEST(BiasedSampleConversion, BitPatternsAndSaturation) {
  EXPECT_EQ(ZeBiasedFloatToS16(384.0f), 0);
  // Between 256 and 512 neighbouring floats are 1/32768 apart, exactly one 16-bit step. 384.0 is
  // 0x43C00000 and 384.5 is 0x43C04000, so the difference of the patterns, 0x4000, is the sample
  // 16384.
  EXPECT_EQ(ZeBiasedFloatToS16(384.0f + 0.5f), 16384);
  EXPECT_EQ(ZeBiasedFloatToS16(384.0f - 0.5f), -16384);
  EXPECT_EQ(ZeBiasedFloatToS16(FloatFromBits(0x43C07FFF)), 32767);
  // One step above the largest value, 385.0, would be 32768; the pattern below 0x43BF8000, which
  // is 383.0, is the matching case at the negative end.
  EXPECT_EQ(ZeBiasedFloatToS16(FloatFromBits(0x43C08000)), 32767);
  EXPECT_EQ(ZeBiasedFloatToS16(FloatFromBits(0x43BF8000)), -32768);
  EXPECT_EQ(ZeBiasedFloatToS16(FloatFromBits(0x43BF7FFF)), -32768);
  EXPECT_EQ(ZeBiasedFloatToS16(390.0f), 32767);
  EXPECT_EQ(ZeBiasedFloatToS16(0.0f), -32768);
}

// A frame whose body liba52 rejects is reported and skipped; the next
// frames decode as before.
TEST(A52Codec, RejectedFrameIsReportedAndSkipped) {
  ZeTestStream stream = ZeReadTestStream("codecs/ac3_51.ac3", AVMEDIA_TYPE_AUDIO);
  ZeLogCapture log;
  OpenedAdapter adapter(kA52, stream);
  AudioDecoderRun run(kA52, adapter.Context());
  std::vector<uint8_t> broken = stream.packets[0].bytes;
  // The first eight bytes stay, so the sync word and the frame size still read correctly and the
  // damage lies in what follows.
  std::fill(broken.begin() + 8, broken.end(), 0xFF);
  run.Feed(broken.data(), broken.size());
  EXPECT_GE(log.Count("Failed to decode a52 frame.", ZE_LOG_WARNING), 1);
  // Whatever the broken frame produced is left out of the comparison; only samples from here on
  // count.
  size_t before = run.Result().samples.size();
  for (size_t i = 1; i < stream.packets.size(); ++i) {
    run.Feed(stream.packets[i].bytes.data(), stream.packets[i].bytes.size());
  }
  ZeTestStream rest = stream;
  rest.packets.erase(rest.packets.begin());
  std::vector<int16_t> tail(run.Result().samples.begin() + before, run.Result().samples.end());
  // Equality with a fresh adapter started at the second frame shows that the rejected one left
  // nothing behind in the decoder's state.
  EXPECT_EQ(tail, DecodePackets(kA52, rest).samples);
}

}  // namespace
