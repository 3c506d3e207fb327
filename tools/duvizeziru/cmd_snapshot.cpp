#include <stdio.h>

#include <duvizeziru/catalogue/catalogue.h>
#include <duvizeziru/conversion/conversion.h>
#include <duvizeziru/conversion/media_source.h>
#include <duvizeziru/core/text.h>
#include <duvizeziru/decoder/decoder.h>
#include <duvizeziru/frames/image_export.h>
#include <duvizeziru/frames/video_frame.h>

#include "commands.h"
#include "options.h"
#include "overwrite_prompt.h"

namespace {

// The picture shown at `at` into out: the library's seek lands on the key
// frame at or before a time, and decoding goes forward from there. A file
// without an index lands at the time and its pictures start at the next key
// frame: then seek earlier. Past the end, the last picture.
bool pictureAt(CZeDecoder& d, int64_t at, CZeVideoFrame& out) {
  int64_t half = d.GetVideoFrameDuration() / 2;
  for (int64_t back = 0;; back = back == 0 ? ZE_TIME_UNITS_PER_SECOND : back * 4) {
    int64_t target = at > back ? at - back : 0;
    // Frames after a refused seek are wherever decoding was: no answer.
    if (!d.SeekMediaFile(target)) return false;
    // The threads start after the first seek: nothing decoded from the start
    // of the file is in flight while it moves.
    d.StartDecoder();
    bool any = false;
    while (CZeVideoFrame* f = d.GetNextVideoFrame()) {
      bool late = f->GetTimestamp() > at + half;
      if (!any && late && target > 0) {  // landed after the time: seek further back
        f->SignalSemaSucceed();
        break;
      }
      // Queue frames are handed out one at a time: keep a copy of each
      // candidate so the next one can come.
      out = *f;
      any = true;
      f->SignalSemaSucceed();
      if (out.GetTimestamp() + half >= at) return true;
    }
    if (any) return true;
    if (target == 0) return false;
  }
}

// The image type an output's extension names; null when none is written.
const char16_t* imageTypeOf(const std::string& path) {
  std::string extension = ZeExtensionOf(path);
  if (extension == ".png") return u"image/png";
  if (extension == ".jpg" || extension == ".jpeg") return u"image/jpeg";
  return nullptr;
}

bool saveImage(CZeVideoFrame& frame, const std::u16string& path, const ZeGUID& encoder) {
  CZeBitmap* bitmap = frame.ConvertToBitmap();
  if (!bitmap) return false;
  bool saved = ZeSaveBitmap(bitmap, path.c_str(), &encoder);
  frame.DeallocBitmap(bitmap);
  return saved;
}

}  // namespace

int CmdSnapshot(CommandContext& c) {
  CliOptions o(c.argc, c.argv, c.first, {"--at"}, {"-y", "--overwrite", "-n", "--no-overwrite"});
  if (!o.ok()) return Fail(kExitUsage, o.error());
  if (o.positional().size() != 2)
    return Fail(kExitUsage, "usage: duvizeziru snapshot IN OUT.png|OUT.jpg [--at SECONDS]");
  double at = -1;
  if (!o.getSeconds("--at", at, ZeConversionSettings::kLongestSeconds)) return Fail(kExitUsage, o.error());
  if (o.has("--at") && at < 0) return Fail(kExitUsage, "--at cannot be negative");
  const std::string& input = o.positional()[0];
  const std::string& output = o.positional()[1];
  // A folder or an input as the output is refused before anything else.
  std::string error;
  CZeOutputTarget target(output);
  if (!target.check({input}, error)) return Fail(kExitFailed, error);
  ZeGUID encoder = {};
  const char16_t* type = imageTypeOf(output);
  if (!type || ZeGetEncoderClsid(type, &encoder) < 0)
    return Fail(kExitUsage, "snapshot writes .png, .jpg or .jpeg files, not '" + output + "'");
  OverwritePolicy policy;
  if (!ReadOverwritePolicy(o, c, policy, error)) return Fail(kExitUsage, error);
  if (!AdmitOutput(target, {input}, policy, error))
    return Fail(g_stopConversion.load() ? InterruptedStatus() : kExitFailed, error);
  std::unique_ptr<CZeDecoder> decoder = ZeOpenSource(input, error);
  if (!decoder) return Fail(kExitFailed, error);
  if (!decoder->VideoStreamValidate())
    return Fail(kExitFailed, "cannot take a picture of '" + input + "': it has no video");

  CZeVideoFrame frame;
  CZeVideoFrame* picture = &frame;
  if (at < 0) {
    picture = decoder->getThumbnailFrame();
    if (!picture) return Fail(kExitFailed, "cannot take a picture of '" + input + "': none decodes");
  } else if (!pictureAt(*decoder, static_cast<int64_t>(at * ZE_TIME_UNITS_PER_SECOND), frame)) {
    return Fail(kExitFailed, "cannot take a picture of '" + input + "': none at that time");
  }
  if (!target.prepare(error)) return Fail(kExitFailed, error);
  if (!saveImage(*picture, ZePathToUtf16(target.writePath()), encoder))
    return Fail(kExitFailed, "cannot write '" + output + "'");
  if (!target.commit(error)) return Fail(kExitFailed, error);
  fprintf(stderr, "duvizeziru: wrote %s\n", output.c_str());
  return kExitOk;
}
