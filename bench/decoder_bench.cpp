// A whole file decoded through the decoder's threads, the host taking and
// giving back every video and audio frame, as the converter does. Wall and
// whole-process CPU time per decode; bench/decoder_compare.sh sets these
// against the bare decoders on the same streams.
//
//   decoder_bench [benchmark flags] [FILE...]   (default: tests/data/demo-sample.mkv)
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include <duvizeziru/core/lifecycle.h>
#include <duvizeziru/core/text.h>
#include <duvizeziru/decoder/decoder.h>

namespace {

struct ZePulled {
  long long videoFrames = 0;
  long long audioBytes = 0;
};

ZePulled pullEverything(CZeDecoder& decoder) {
  ZePulled pulled;
  bool videoDone = !decoder.VideoStreamValidate();
  bool audioDone = !decoder.AudioStreamValidate();
  while (!videoDone || !audioDone) {
    if (!videoDone) {
      CZeVideoFrame* frame = decoder.GetNextVideoFrame();
      videoDone = !frame;
      if (frame) {
        ++pulled.videoFrames;
        frame->SignalSemaSucceed();
      }
    }
    if (!audioDone) {
      CZeAudioFrame* frame = decoder.GetNextAudioFrame();
      audioDone = !frame;
      if (frame) {
        pulled.audioBytes += frame->GetDataSize();
        frame->SignalSemaSucceed();
      }
    }
  }
  return pulled;
}

void decodeFile(benchmark::State& state, const std::string& path) {
  ZeInitialiduVizezIru();
  std::u16string wide = ZeUtf8ToUtf16(path);
  ZePulled pulled;
  for (auto _ : state) {
    CZeDecoder decoder(wide.c_str());
    if (decoder.getLastError() != 0) {
      state.SkipWithError("file does not open");
      return;
    }
    decoder.StartDecoder();
    pulled = pullEverything(decoder);
  }
  state.counters["video_frames"] = static_cast<double>(pulled.videoFrames);
  state.counters["audio_bytes"] = static_cast<double>(pulled.audioBytes);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  std::vector<std::string> files(argv + 1, argv + argc);
  if (files.empty()) {
    // The source tree, from where this file was compiled.
    std::string here = __FILE__;
    files.push_back(here.substr(0, here.rfind("bench/")) + "tests/data/demo-sample.mkv");
  }
  for (const std::string& file : files) {
    benchmark::RegisterBenchmark(("DecodeThroughThreads/" + file).c_str(),
                                 [file](benchmark::State& s) { decodeFile(s, file); })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->MeasureProcessCPUTime();
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
