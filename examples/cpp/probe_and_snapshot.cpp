// A small C++ host on the library's classes: prints a file's description,
// reads its pictures up to one second in, and saves the last one as PNG.
//
//   probe_and_snapshot FILE OUT.png
#include <stdio.h>

#include <memory>

#include <duvizeziru/duvizeziru.h>

namespace {

// The last picture starting before one second, copied out of the queue.
bool pictureBeforeOneSecond(CZeDecoder& decoder, CZeVideoFrame& out) {
  bool any = false;
  while (CZeVideoFrame* frame = decoder.GetNextVideoFrame()) {
    bool before = frame->GetTimestamp() < ZE_TIME_UNITS_PER_SECOND;
    if (before) out = *frame;  // a lent frame is read, then given back
    frame->SignalSemaSucceed();
    if (!before) break;
    any = true;
  }
  return any;
}

bool savePng(CZeVideoFrame& picture, const char* path) {
  ZeGUID png;
  if (ZeGetEncoderClsid(u"image/png", &png) < 0) return false;
  CZeBitmap* bitmap = picture.ConvertToBitmap();
  bool saved = bitmap && ZeSaveBitmap(bitmap, ZePathToUtf16(path).c_str(), &png);
  CZeVideoFrame::DeallocBitmap(bitmap);
  return saved;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: %s FILE OUT.png\n", argv[0]);
    return 2;
  }
  ZeInitialiduVizezIru();
  auto decoder = std::make_unique<CZeDecoder>(ZePathToUtf16(argv[1]).c_str());
  if (decoder->getLastError() != 0 || !decoder->VideoStreamValidate()) {
    fprintf(stderr, "%s: no video to read\n", argv[1]);
    return 1;
  }
  printf("%s\n", ZeUtf16ToUtf8(decoder->getDecoderDescri()).c_str());
  // Only pictures are wanted: with audio off nothing waits for a taker.
  decoder->SetAudioStreamIndex(-1);
  decoder->StartDecoder();
  CZeVideoFrame picture;
  bool ok = pictureBeforeOneSecond(*decoder, picture) && savePng(picture, argv[2]);
  if (ok) printf("wrote %s (%dx%d, at %.3f s)\n", argv[2], picture.GetDisplayWidth(),
                 picture.GetFrameHeight(), double(picture.GetTimestamp()) / ZE_TIME_UNITS_PER_SECOND);
  decoder.reset();
  ZeDeinitialiduVizezIru();
  return ok ? 0 : 1;
}
