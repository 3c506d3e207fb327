/*
 * Saves one picture of a video as a PNG or JPEG file. CmdSnapshot first settles what can be
 * refused cheaply: options, output path, image type and overwriting. Only then does it open the
 * source and pick a picture, either the decoder's thumbnail or the one at the time asked. The
 * image is written to the output target's own path and takes the final name at commit, so a
 * failure or a stop signal before that leaves the name untouched.
 */
#include <stdio.h>

#include <memory>

#include <duvizeziru/api/decoder_host_api.h>
#include <duvizeziru/api/frame_api.h>
#include <duvizeziru/catalogue/catalogue.h>
#include <duvizeziru/conversion/conversion.h>
#include <duvizeziru/conversion/media_source.h>
#include <duvizeziru/core/text.h>
#include <duvizeziru/core/time_units.h>
#include <duvizeziru/decoder/decoder.h>
#include <duvizeziru/frames/image_export.h>
#include <duvizeziru/frames/video_frame.h>

#include "commands.h"
#include "options.h"
#include "overwrite_prompt.h"

namespace {

// A picture the library searched for, destroyed with it.
struct PictureDeleter {
  void operator()(CZeVideoFrame* frame) const { ZeDestroyVideoFrame(frame); }
};
using OwnedPicture = std::unique_ptr<CZeVideoFrame, PictureDeleter>;

// The image type an output's extension names; null when none is written.
const char16_t* imageTypeOf(const std::string& path) {
  std::string extension = ZeExtensionOf(path);
  if (extension == ".png") return u"image/png";
  if (extension == ".jpg" || extension == ".jpeg") return u"image/jpeg";
  return nullptr;
}

// The bitmap goes back to the frame that made it whether or not saving worked, which is why the
// result is held until after the release.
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
  // Negative means no --at was given and selects the thumbnail further down.
  double at = -1;
  if (!o.getSeconds("--at", at, ZeConversionSettings::kLongestSeconds)) return Fail(kExitUsage, o.error());
  // Without this test "--at -3" would pass for a missing option and quietly give the thumbnail.
  if (o.has("--at") && at < 0) return Fail(kExitUsage, "--at cannot be negative");
  const std::string& input = o.positional()[0];
  const std::string& output = o.positional()[1];
  // A folder or an input as the output is refused before anything else.
  std::string error;
  CZeOutputTarget target(output);
  if (!target.check({input}, error)) return Fail(kExitFailed, error);
  ZeGUID encoder = {};
  const char16_t* type = imageTypeOf(output);
  // Also fills encoder, which saveImage needs later; an extension without a type never reaches the
  // lookup.
  if (!type || ZeGetEncoderClsid(type, &encoder) < 0)
    return Fail(kExitUsage, "snapshot writes .png, .jpg or .jpeg files, not '" + output + "'");
  OverwritePolicy policy;
  if (!ReadOverwritePolicy(o, c, policy, error)) return Fail(kExitUsage, error);
  // A refusal with the stop flag set is reported as an interruption, such as 130 after Ctrl-C, and
  // not as 1.
  if (!AdmitOutput(target, {input}, policy, error))
    return Fail(g_stopConversion.load() ? InterruptedStatus() : kExitFailed, error);
  std::unique_ptr<CZeDecoder> decoder = ZeOpenSource(input, error);
  if (!decoder) return Fail(kExitFailed, error);
  if (!decoder->VideoStreamValidate())
    return Fail(kExitFailed, "cannot take a picture of '" + input + "': it has no video");

  // Declared after decoder, so it is destroyed before it. Only a searched picture is owned here;
  // the thumbnail is held by the bare pointer alone and must not be put into found.
  OwnedPicture found;
  CZeVideoFrame* picture = nullptr;
  if (at < 0) {
    picture = decoder->getThumbnailFrame();
    if (!picture) return Fail(kExitFailed, "cannot take a picture of '" + input + "': none decodes");
  } else {
    // Rounding toward zero keeps the time searched from being later than the one asked.
    found.reset(ZeGetPictureAt(ZeSecondsToTimeUnits(at, ZeRounding::TowardZero), decoder.get()));
    if (!found) return Fail(kExitFailed, "cannot take a picture of '" + input + "': none at that time");
    picture = found.get();
  }
  // From here a signal must not leave the hidden file behind.
  CatchStopSignals();
  if (!target.prepare(error)) return Fail(kExitFailed, error);
  bool saved = saveImage(*picture, ZePathToUtf16(target.writePath()), encoder);
  // Tested before saved, so a stop is reported as such even when the image was written whole. A
  // first signal after this point only sets the flag, and the commit goes ahead.
  if (g_stopConversion.load()) {
    target.discard();
    return Fail(InterruptedStatus(), "interrupted; " + output + " not written");
  }
  if (!saved) return Fail(kExitFailed, "cannot write '" + output + "'");
  if (!target.commit(error)) return Fail(kExitFailed, error);
  fprintf(stderr, "duvizeziru: wrote %s\n", output.c_str());
  return kExitOk;
}
