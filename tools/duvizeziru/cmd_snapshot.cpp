#include <stdio.h>

#include <duvizeziru/core/text.h>
#include <duvizeziru/decoder/decoder.h>
#include <duvizeziru/frames/video_frame.h>

#include "commands.h"
#include "options.h"
#include "source.h"

namespace {

// The first picture shown at or after `at`: the library's seek lands on a
// key frame, so seek earlier and decode forward.
CZeVideoFrame* pictureAt(CZeDecoder& d, int64_t at) {
  d.StartDecoder();
  int64_t half = d.GetVideoFrameDuration() / 2;
  for (int64_t back = ZE_TIME_UNITS_PER_SECOND; ; back *= 4) {
    int64_t target = at > back ? at - back : 0;
    d.SeekMediaFile(target);
    CZeVideoFrame* last = nullptr;
    bool tooLate = false;
    while (CZeVideoFrame* f = d.GetNextVideoFrame()) {
      if (!last && f->GetTimestamp() > at + half && target > 0) {
        f->SignalSemaSucceed();
        tooLate = true;
        break;
      }
      if (last) last->SignalSemaSucceed();
      last = f;
      if (f->GetTimestamp() + half >= at) break;
    }
    if (!tooLate) return last;  // the last picture of the file when at is past its end
  }
}

}  // namespace

int CmdSnapshot(CommandContext& c) {
  CliOptions o(c.argc, c.argv, c.first, {"--at"}, {});
  if (!o.ok()) return Fail(kExitUsage, o.error());
  if (o.positional().size() != 2)
    return Fail(kExitUsage, "usage: duvizeziru snapshot IN OUT.png [--at SECONDS]");
  double at = -1;
  if (!o.getDouble("--at", at)) return Fail(kExitUsage, o.error());
  if (o.has("--at") && at < 0) return Fail(kExitUsage, "--at cannot be negative");
  const std::string& input = o.positional()[0];
  const std::string& output = o.positional()[1];
  std::string error;
  std::unique_ptr<CZeDecoder> decoder = OpenSource(input, error);
  if (!decoder) return Fail(kExitFailed, error);
  if (!decoder->VideoStreamValidate()) return Fail(kExitFailed, input + " has no video stream");

  std::u16string path = ZeUtf8ToUtf16(output);
  bool saved;
  if (at < 0) {
    CZeVideoFrame* thumbnail = decoder->getThumbnailFrame();
    if (!thumbnail) return Fail(kExitFailed, input + ": no picture could be decoded");
    saved = thumbnail->SaveAsImage(path.c_str());
  } else {
    CZeVideoFrame* frame = pictureAt(*decoder, static_cast<int64_t>(at * ZE_TIME_UNITS_PER_SECOND));
    if (!frame) return Fail(kExitFailed, input + ": no picture at that time");
    saved = frame->SaveAsImage(path.c_str());
    frame->SignalSemaSucceed();
  }
  if (!saved) return Fail(kExitFailed, "cannot write " + output);
  fprintf(stderr, "duvizeziru: wrote %s\n", output.c_str());
  return kExitOk;
}
