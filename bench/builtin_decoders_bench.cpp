// Decode speed of the built-in decoders against FFmpeg's decoders for the
// same streams, single-threaded. Each iteration feeds the whole fixture
// again, so the decoders run as on one long stream (no flush, no drain); the
// "fps" counter is frames (pictures, audio frames, subtitles) a second.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/log.h>
}

#include <duvizeziru/codecs/a52_codec.h>
#include <duvizeziru/codecs/dts_codec.h>
#include <duvizeziru/codecs/mpg2_codec.h>
#include <duvizeziru/codecs/text_codec.h>

#include "core/av_ptr.h"

namespace {

// Cuts this source file's compile-time path after its directory: "/src/bench/x.cpp" gives
// "/src/bench/../tests/data/codecs/" plus the name. A relative __FILE__ therefore resolves against
// the working directory.
std::string FixturePath(const char* name) {
  std::string here = __FILE__;
  return here.substr(0, here.rfind('/')) + "/../tests/data/codecs/" + name;
}

// avcodec_parameters_free wants the address of a pointer and nulls it; here that is the by-value
// argument p, which is enough for a unique_ptr deleter.
struct ParametersFree {
  void operator()(AVCodecParameters* p) const { avcodec_parameters_free(&p); }
};
using Packet = ZePacketPtr;
using Context = ZeCodecContextPtr;
using Frame = ZeFramePtr;

// The packets of the first stream of one kind, read once.
struct Stream {
  // Stays null when the fixture does not open or has no stream of the wanted kind; the benchmarks
  // test it before using anything else here.
  std::unique_ptr<AVCodecParameters, ParametersFree> parameters;
  std::vector<Packet> packets;
};

// Failures are not reported apart: each comes back as a Stream with null parameters and no
// packets.
Stream ReadStream(const char* name, AVMediaType type) {
  av_log_set_level(AV_LOG_QUIET);
  Stream stream;
  AVFormatContext* input = nullptr;
  if (avformat_open_input(&input, FixturePath(name).c_str(), nullptr, nullptr) < 0) return stream;
  if (avformat_find_stream_info(input, nullptr) >= 0) {
    int index = av_find_best_stream(input, type, -1, -1, nullptr, 0);
    if (index >= 0) {
      stream.parameters.reset(avcodec_parameters_alloc());
      // A copy, because codecpar belongs to the input that is closed below.
      avcodec_parameters_copy(stream.parameters.get(), input->streams[index]->codecpar);
      Packet packet(av_packet_alloc());
      while (av_read_frame(input, packet.get()) >= 0) {
        // The clone holds its own reference to the data, so it outlives both the unref on the next
        // line and the closing of the input.
        if (packet->stream_index == index) stream.packets.emplace_back(av_packet_clone(packet.get()));
        av_packet_unref(packet.get());
      }
    }
  }
  avformat_close_input(&input);
  return stream;
}

// Returns a context that is not opened yet. The built-in decoders pass a null codec and open the
// context with their own function; the FFmpeg runs pass the codec they open. thread_count has to
// be set before opening to take effect.
Context MakeContext(const Stream& stream, const AVCodec* codec) {
  Context context(avcodec_alloc_context3(codec));
  avcodec_parameters_to_context(context.get(), stream.parameters.get());
  context->thread_count = 1;
  return context;
}

// Expects the total over all iterations, as kIsRate divides it by the time of the whole run.
void ReportFrames(benchmark::State& state, int64_t frames) {
  state.counters["fps"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
}

// Whole stream through FFmpeg's decoder.
void RunFFmpeg(benchmark::State& state, const char* fixture, AVMediaType type) {
  Stream stream = ReadStream(fixture, type);
  // Null parameters become a null codec, so one test covers both a missing stream and a codec
  // FFmpeg cannot decode.
  const AVCodec* codec = stream.parameters ? avcodec_find_decoder(stream.parameters->codec_id) : nullptr;
  if (!codec) return state.SkipWithError("no stream");
  Context context = MakeContext(stream, codec);
  if (avcodec_open2(context.get(), codec, nullptr) < 0) return state.SkipWithError("no decoder");
  Frame frame(av_frame_alloc());
  int64_t frames = 0;
  // A packet may yield no frame, one or several. Taking them all before the next packet matters
  // because avcodec_send_packet refuses input with EAGAIN while output is waiting, and its result
  // is not checked in the loop.
  auto drain = [&]() {
    while (avcodec_receive_frame(context.get(), frame.get()) == 0) {
      ++frames;
      av_frame_unref(frame.get());
    }
  };
  for (auto _ : state) {
    for (const Packet& packet : stream.packets) {
      avcodec_send_packet(context.get(), packet.get());
      drain();
    }
  }
  ReportFrames(state, frames);
}

void BM_Mpg2Builtin(benchmark::State& state) {
  Stream stream = ReadStream("mpeg2_pal.m2v", AVMEDIA_TYPE_VIDEO);
  if (!stream.parameters) return state.SkipWithError("no stream");
  Context context = MakeContext(stream, nullptr);
  if (ZeOpenMpg2Codec(context.get()) != 0) return state.SkipWithError("no decoder");
  Frame frame(av_frame_alloc());
  // A movable window on the current packet. Only rest's data pointer and size advance, so the
  // stored packets stay whole for the next iteration.
  Packet rest(av_packet_alloc());
  int64_t frames = 0;
  for (auto _ : state) {
    for (const Packet& packet : stream.packets) {
      rest->data = packet->data;
      rest->size = packet->size;
      rest->dts = packet->dts;
      while (rest->size > 0) {
        int got = 0;
        frame->reordered_opaque = 1;
        int used = ZeDecodeMpg2Codec(context.get(), frame.get(), &got, rest.get());
        frames += got;
        // The picture count is added before this test, so a picture delivered along with a zero or
        // negative result still counts. Without the break a call that consumes nothing would
        // repeat forever; the remainder of the packet is dropped instead.
        if (used <= 0) break;
        rest->data += used;
        rest->size -= used;
      }
    }
  }
  // The bytes belong to stream.packets; rest lets go of them before either is destroyed.
  rest->data = nullptr;
  rest->size = 0;
  ZeCloseMpg2Codec(context.get());
  ReportFrames(state, frames);
}

// The AC-3 and DTS decoders share their shape.
template <int (*Open)(AVCodecContext*), int (*Decode)(AVCodecContext*, short*, int*, AVPacket*),
          int (*Flush)(AVCodecContext*), int (*Close)(AVCodecContext*)>
void RunBuiltinAudio(benchmark::State& state, const char* fixture) {
  Stream stream = ReadStream(fixture, AVMEDIA_TYPE_AUDIO);
  if (!stream.parameters) return state.SkipWithError("no stream");
  Context context = MakeContext(stream, nullptr);
  if (Open(context.get()) != 0) return state.SkipWithError("no decoder");
  // 576008 bytes, which makes 288004 shorts, allocated once so that the loop does not time the
  // allocation.
  std::vector<short> samples(576008 / sizeof(short));
  Packet rest(av_packet_alloc());
  int64_t frames = 0;
  for (auto _ : state) {
    for (const Packet& packet : stream.packets) {
      rest->data = packet->data;
      rest->size = packet->size;
      while (rest->size > 0) {
        // Goes in as the buffer size in bytes and is read back after the call, so it must be set
        // again each time round.
        int size = static_cast<int>(samples.size() * sizeof(short));
        int used = Decode(context.get(), samples.data(), &size, rest.get());
        // Adds one for a call that leaves a positive size, whatever the number of bytes.
        frames += size > 0;
        if (used <= 0) break;
        rest->data += used;
        rest->size -= used;
      }
    }
  }
  // Flushed once after the loop, so its cost stays out of the measured time.
  Flush(context.get());
  rest->data = nullptr;
  rest->size = 0;
  Close(context.get());
  ReportFrames(state, frames);
}

void BM_TextBuiltin(benchmark::State& state) {
  Stream stream = ReadStream("cues.srt", AVMEDIA_TYPE_SUBTITLE);
  if (!stream.parameters) return state.SkipWithError("no stream");
  Context context = MakeContext(stream, nullptr);
  ZeOpenTextCodec(context.get());
  int64_t frames = 0;
  for (auto _ : state) {
    for (const Packet& packet : stream.packets) {
      // Zeroed for each packet, so no rectangles from the previous one are carried over. Each
      // packet is handed over whole in a single call, unlike the audio and video loops that
      // advance through it.
      AVSubtitle subtitle{};
      int got = 0;
      ZeDecodeTextCodec(context.get(), &subtitle, &got, packet.get());
      if (got) avsubtitle_free(&subtitle);
      frames += got;
    }
  }
  ZeCloseTextCodec(context.get());
  ReportFrames(state, frames);
}

// Has its own loop instead of RunFFmpeg because FFmpeg decodes subtitles through
// avcodec_decode_subtitle2, not through the send and receive calls.
void BM_TextFFmpeg(benchmark::State& state) {
  Stream stream = ReadStream("cues.srt", AVMEDIA_TYPE_SUBTITLE);
  const AVCodec* codec = stream.parameters ? avcodec_find_decoder(stream.parameters->codec_id) : nullptr;
  if (!codec) return state.SkipWithError("no stream");
  Context context = MakeContext(stream, codec);
  if (avcodec_open2(context.get(), codec, nullptr) < 0) return state.SkipWithError("no decoder");
  int64_t frames = 0;
  for (auto _ : state) {
    for (const Packet& packet : stream.packets) {
      AVSubtitle subtitle{};
      int got = 0;
      avcodec_decode_subtitle2(context.get(), &subtitle, &got, packet.get());
      // The rectangles are allocated by the decoder and would pile up over the iterations if not
      // freed here; freeing is therefore part of the measured time on both sides.
      if (got) avsubtitle_free(&subtitle);
      frames += got;
    }
  }
  ReportFrames(state, frames);
}

void BM_Mpg2FFmpeg(benchmark::State& state) { RunFFmpeg(state, "mpeg2_pal.m2v", AVMEDIA_TYPE_VIDEO); }
void BM_A52Builtin(benchmark::State& state) {
  RunBuiltinAudio<ZeOpenA52Codec, ZeDecodeA52Codec, ZeFlushA52Codec, ZeCloseA52Codec>(state, "ac3_51.ac3");
}
void BM_A52FFmpeg(benchmark::State& state) { RunFFmpeg(state, "ac3_51.ac3", AVMEDIA_TYPE_AUDIO); }
void BM_DTSBuiltin(benchmark::State& state) {
  RunBuiltinAudio<ZeOpenDTSCodec, ZeDecodeDTSCodec, ZeFlushDTSCodec, ZeCloseDTSCodec>(state, "dts_51.dts");
}
void BM_DTSFFmpeg(benchmark::State& state) { RunFFmpeg(state, "dts_51.dts", AVMEDIA_TYPE_AUDIO); }

}  // namespace

// Each built-in decoder is registered next to its FFmpeg counterpart, so the two figures to
// compare stand on adjacent lines of the report.
BENCHMARK(BM_Mpg2Builtin);
BENCHMARK(BM_Mpg2FFmpeg);
BENCHMARK(BM_A52Builtin);
BENCHMARK(BM_A52FFmpeg);
BENCHMARK(BM_DTSBuiltin);
BENCHMARK(BM_DTSFFmpeg);
BENCHMARK(BM_TextBuiltin);
BENCHMARK(BM_TextFFmpeg);

BENCHMARK_MAIN();
